#include "ui/ItemGrid.h"

#include "ui/ItemTableModel.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <vector>

namespace {

// Silver grid lines.
class GridStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == QStyle::SH_Table_GridLineColor)
            return int(qRgb(192, 192, 192));
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Cells drawn plainly: the selection colour, then one line of text cut with an ellipsis. The
// style's own item drawing lays every cell's text out in full and costs several times more.
class CellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QRect cell = option.rect.adjusted(0, 0, -1, -1); // the last pixels are the grid's
        if (selected)
            painter->fillRect(cell, option.palette.brush(QPalette::Highlight));
        const QString text = index.data().toString();
        if (text.isEmpty())
            return;
        const QRect area = cell.adjusted(3, 0, -3, 0);
        const QFontMetrics &metrics = option.fontMetrics;
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QString shown = fits(text, option.font, metrics, area.width())
                                  ? text
                                  : metrics.elidedText(text, Qt::ElideRight, area.width());
        painter->drawText(
            QPoint(area.left(), area.top() + (area.height() + metrics.ascent() - metrics.descent()) / 2),
            shown);
    }

private:
    // Whether the text fits in `width`, judged from the advances of its characters, which are
    // measured once each: most texts fit, and laying each out twice (measure, then draw) made
    // up a large part of a page's painting.
    bool fits(const QString &text, const QFont &font, const QFontMetrics &metrics, int width) const
    {
        if (font != m_font) {
            m_font = font;
            m_advances.assign(0x10000, -1);
        }
        int total = 0;
        for (const QChar c : text) {
            if (c.isSurrogate())
                return metrics.horizontalAdvance(text) <= width;
            qint16 &advance = m_advances[c.unicode()];
            if (advance < 0)
                advance = qint16(std::clamp(metrics.horizontalAdvance(c), 0, 0x7fff));
            total += advance;
            if (total > width)
                return metrics.horizontalAdvance(text) <= width;
        }
        return true;
    }

    mutable QFont m_font;
    mutable std::vector<qint16> m_advances;
};

} // namespace

ItemGrid::ItemGrid(ItemTable &table, QWidget *parent)
    : QTableView(parent), m_model(new ItemTableModel(table, this))
{
    setModel(m_model);
    // A style sheet would do the same but makes every paint several times slower.
    m_style = new GridStyle;
    m_style->setParent(this);
    setStyle(m_style);
    QPalette colours = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Base, Qt::white);
        colours.setColor(group, QPalette::Text, Qt::black);
        colours.setColor(group, QPalette::Highlight, QColor(51, 153, 255));
        colours.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    setPalette(colours);
    setItemDelegate(new CellDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // A double click opens the offer, so editing starts from a click on the cursor cell or a key.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    // The grid lines are filled in paintEvent: the view's own line drawing costs a tenth of a page.
    setShowGrid(false);

    verticalHeader()->setMinimumSectionSize(8);
    verticalHeader()->setDefaultSectionSize(ItemTable::RowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setFixedHeight(ItemTable::RowHeight);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    // Column 0 is shown by the row header.
    setColumnHidden(0, true);
    for (int c = 0; c < ItemTable::ColumnCount; ++c)
        applyWidth(c, m_model->columnWidth(c));

    m_corner = findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
    if (m_corner)
        m_corner->installEventFilter(this);

    connect(m_model, &ItemTableModel::columnWidthChanged, this, &ItemGrid::applyWidth);
    connect(m_model, &ItemTableModel::programCursorMoved, this, &ItemGrid::showProgramCursor);
    connect(m_model, &ItemTableModel::tableReset, verticalHeader(), &QHeaderView::reset);
    const auto relayout = [this] {
        m_layoutPending = true;
        m_onlyRowsBelow = false;
    };
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, relayout);
    connect(m_model, &QAbstractItemModel::modelReset, this, relayout);
    connect(m_model, &ItemTableModel::headerDataChanged, this,
            [this](Qt::Orientation orientation, int first) {
                if (orientation == Qt::Horizontal && first == 0 && m_corner)
                    m_corner->update();
            });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onCurrentChanged(current); });
    // A click on a header cell puts the cursor on the first data cell of that column or row.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (m_model->rowCount() > 0 && column > 0)
            setCurrentIndex(m_model->index(0, column));
    });
    connect(verticalHeader(), &QHeaderView::sectionClicked, this,
            [this](int row) { setCurrentIndex(m_model->index(row, 1)); });
}

void ItemGrid::applyWidth(int column, int width)
{
    if (column == 0) {
        verticalHeader()->setFixedWidth(width);
        verticalHeader()->setVisible(width > 0);
        return;
    }
    setColumnHidden(column, width == 0);
    if (width > 0)
        setColumnWidth(column, width);
}

void ItemGrid::showProgramCursor(int tableRow, int column)
{
    m_programMove = true;
    if (tableRow < 1 || column < 1)
        selectionModel()->clear();
    else
        selectionModel()->setCurrentIndex(m_model->index(tableRow - 1, column),
                                          QItemSelectionModel::ClearAndSelect);
    m_programMove = false;
}

void ItemGrid::onCurrentChanged(const QModelIndex &current)
{
    if (m_programMove || m_model->isReplaying() || !current.isValid())
        return;
    m_model->userMoveCursor(current);
    emit cursorChanged();
}

void ItemGrid::rowsInserted(const QModelIndex &parent, int start, int end)
{
    const int lastShown = rowAt(viewport()->height() - 1);
    m_onlyRowsBelow = (m_onlyRowsBelow || !m_layoutPending) && lastShown >= 0 && start > lastShown;
    m_layoutPending = true;
    QTableView::rowsInserted(parent, start, end);
}

// A collection appends rows below the part in view many times a second; the view's layout
// would repaint all of itself each time though nothing it shows has changed.
void ItemGrid::doItemsLayout()
{
    const bool quiet = m_onlyRowsBelow;
    m_layoutPending = m_onlyRowsBelow = false;
    if (!quiet) {
        QTableView::doItemsLayout();
        return;
    }
    viewport()->setAttribute(Qt::WA_UpdatesDisabled, true);
    QTableView::doItemsLayout();
    viewport()->setAttribute(Qt::WA_UpdatesDisabled, false);
}

// The model announces a replay's cell changes as one rectangle, mostly rows below the view
// during a collection; the view would repaint all of itself for any such rectangle.
void ItemGrid::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QList<int> &roles)
{
    if (topLeft == bottomRight || state() == EditingState || !isVisible()) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    const int firstShown = rowAt(0);
    const int lastShown = rowAt(viewport()->height() - 1);
    const int first = std::max(topLeft.row(), firstShown);
    const int last = lastShown < 0 ? bottomRight.row() : std::min(bottomRight.row(), lastShown);
    if (firstShown < 0 || first > last)
        return;
    const int top = rowViewportPosition(first);
    viewport()->update(0, top, viewport()->width(), rowViewportPosition(last) + rowHeight(last) - top);
}

void ItemGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    paintGridLines();
}

// One silver line under each row and right of each column shown, as the view itself draws them.
void ItemGrid::paintGridLines()
{
    const int rows = model()->rowCount();
    const int firstRow = rowAt(0);
    if (rows == 0 || firstRow < 0)
        return;
    const int lastShown = rowAt(viewport()->height() - 1);
    const int lastRow = lastShown < 0 ? rows - 1 : lastShown;
    const int bottom = rowViewportPosition(lastRow) + rowHeight(lastRow);
    int right = 0;
    QPainter painter(viewport());
    const QColor colour =
        QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, nullptr, this)));
    for (int column = 0; column < model()->columnCount(); ++column) {
        if (isColumnHidden(column) || columnWidth(column) == 0)
            continue;
        const int x = columnViewportPosition(column) + columnWidth(column) - 1;
        if (x < 0 || x - columnWidth(column) >= viewport()->width())
            continue;
        painter.fillRect(x, 0, 1, bottom, colour);
        right = std::max(right, x + 1);
    }
    for (int row = firstRow; row <= lastRow; ++row)
        painter.fillRect(0, rowViewportPosition(row) + rowHeight(row) - 1, right, 1, colour);
}

void ItemGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit gridDoubleClicked();
}

bool ItemGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_corner && event->type() == QEvent::Paint) {
        paintCorner();
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

// The corner is the header cell of row 0, column 0 and shows that cell's title.
void ItemGrid::paintCorner()
{
    QStylePainter painter(m_corner);
    QStyleOptionHeader option;
    option.initFrom(m_corner);
    // The corner button is disabled (it would select the whole table); its title is not.
    option.state |= QStyle::State_Enabled;
    option.palette.setCurrentColorGroup(QPalette::Active);
    option.rect = m_corner->rect();
    option.position = QStyleOptionHeader::OnlyOneSection;
    option.text = m_model->cornerText();
    option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    painter.drawControl(QStyle::CE_Header, option);
}
