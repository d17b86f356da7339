#include "ui/ItemGrid.h"

#include "ui/CellDelegate.h"
#include "ui/HeaderEdgeDrag.h"
#include "ui/ItemTableModel.h"
#include "ui/ShownRange.h"
#include "ui/SteadyHeader.h"
#include "ui/SteadyScrollBar.h"

#include <QAbstractButton>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionHeader>
#include <QStylePainter>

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

} // namespace

ItemGrid::ItemGrid(ItemTable &table, QWidget *parent)
    : QTableView(parent), m_model(new ItemTableModel(table, this))
{
    setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new SteadyScrollBar(Qt::Horizontal, this));
    setHorizontalHeader(new SteadyHeader(Qt::Horizontal, this));
    setVerticalHeader(new SteadyHeader(Qt::Vertical, this));
    setModel(m_model);
    // The widths of the columns suit a 12-pixel font (9 points at 96 dots an inch): in it the
    // usual times, prices, channels and stock counts show whole, at any screen scale.
    QFont cells;
    cells.setFamilies(cellFontFamilies());
    cells.setPixelSize(12);
    setFont(cells);
    // A style sheet would do the same but sends every paint through the style sheet's rules.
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
    // Tab moves on to the next control; the arrow keys move the cursor.
    setTabKeyNavigation(false);
    setWordWrap(false);
    // The grid lines are filled in paintEvent, one rectangle a line: the view's own drawing strokes
    // them with a pen.
    setShowGrid(false);

    verticalHeader()->setMinimumSectionSize(8);
    verticalHeader()->setDefaultSectionSize(ItemTable::RowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumSectionSize(0);
    setHeaderRowHeight(ItemTable::RowHeight);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    // Column 0 is shown by the row header.
    setColumnHidden(0, true);
    for (int c = 0; c < ItemTable::ColumnCount; ++c)
        applyWidth(c, m_model->columnWidth(c));

    m_corner = findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
    if (m_corner)
        m_corner->installEventFilter(this);
    addEdgeDrags();

    connect(m_model, &ItemTableModel::columnWidthChanged, this, &ItemGrid::applyWidth);
    connect(m_model, &ItemTableModel::programCursorMoved, this, &ItemGrid::showProgramCursor);
    connect(m_model, &ItemTableModel::tableReset, this, [this] {
        verticalHeader()->reset();
        setHeaderRowHeight(ItemTable::RowHeight);
    });
    const auto relayout = [this] {
        m_layoutPending = true;
        m_onlyRowsBelow = false;
    };
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &ItemGrid::noteRowHeights);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ItemGrid::restoreRowHeights);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, relayout);
    connect(m_model, &QAbstractItemModel::modelReset, this, relayout);
    connect(m_model, &ItemTableModel::headerDataChanged, this,
            [this](Qt::Orientation orientation, int first) {
                if (orientation == Qt::Horizontal && first == 0 && m_corner)
                    m_corner->update();
            });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onCurrentChanged(current); });
    // A left click on a header cell puts the cursor on the first data cell of that column or row.
    horizontalHeader()->viewport()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (m_headerButton == Qt::LeftButton && m_model->rowCount() > 0 && column > 0)
            setCurrentIndex(m_model->index(0, column));
    });
    connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int row) {
        if (m_headerButton == Qt::LeftButton)
            setCurrentIndex(m_model->index(row, Column::Name));
    });
}

void ItemGrid::applyWidth(int column, int width)
{
    if (column == 0) {
        verticalHeader()->setFixedWidth(width);
        verticalHeader()->setVisible(width > 0);
        updateGeometries();
        return;
    }
    // A column of width 0 is out of sight but stays a section the user can drag open.
    setColumnWidth(column, width);
}

// The header row is the column header and column 0 the row header: their sizes are the headers'
// own, which QHeaderView offers no handle for. Columns of width 0 get a handle just right of
// where they sit, which QHeaderView lacks after the last shown column.
void ItemGrid::addEdgeDrags()
{
    using Resize = HeaderEdgeDrag::Resize;
    QHeaderView *columns = horizontalHeader();
    QHeaderView *rows = verticalHeader();
    const int grip = columns->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, columns);
    auto headerRow = [this, columns, grip](QPoint at) -> Resize {
        if (at.y() < columns->height() - grip)
            return {};
        return [this, start = columns->height()](int moved) { setHeaderRowHeight(start + moved); };
    };
    auto firstColumn = [this, rows, grip](QPoint at) -> Resize {
        if (at.x() < rows->width() - grip)
            return {};
        return [this, start = rows->width()](int moved) { applyWidth(0, std::max(0, start + moved)); };
    };
    // At width 0 the row header is gone: column 0 opens from the column header's left end.
    auto closedFirstColumn = [this, rows, columns, grip](QPoint at) -> Resize {
        if (rows->isVisible() || at.x() >= grip || columns->offset() != 0)
            return {};
        return [this](int moved) { applyWidth(0, std::max(0, moved)); };
    };
    auto closedColumn = [this, columns, grip](QPoint at) -> Resize {
        const int column = closedColumnAt(at.x(), grip);
        if (column < 0)
            return {};
        return [columns, column](int moved) { columns->resizeSection(column, std::max(0, moved)); };
    };
    new HeaderEdgeDrag({{columns->viewport(), Qt::Vertical, headerRow},
                        {rows->viewport(), Qt::Horizontal, firstColumn},
                        {columns->viewport(), Qt::Horizontal, closedFirstColumn},
                        {columns->viewport(), Qt::Horizontal, closedColumn}},
                       this);
}

void ItemGrid::setHeaderRowHeight(int height)
{
    horizontalHeader()->setFixedHeight(std::max(verticalHeader()->minimumSectionSize(), height));
    // The cells move to the header's new edge now, not at the next layout pass.
    updateGeometries();
}

// The first of a run of columns of width 0 whose place on the column header is at most `grip`
// pixels left of x, or -1.
int ItemGrid::closedColumnAt(int x, int grip) const
{
    for (int column = 1; column < ItemTable::ColumnCount; ++column) {
        if (columnWidth(column) > 0 || (column > 1 && columnWidth(column - 1) == 0))
            continue;
        const int at = columnViewportPosition(column);
        if (x >= at && x < at + grip)
            return column;
    }
    return -1;
}

// Columns of width 0 are out of sight: the cursor passes over them, and stays where it is when
// only such columns lie ahead.
QModelIndex ItemGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    if (!next.isValid() || columnWidth(next.column()) > 0)
        return next;
    const QModelIndex current = currentIndex();
    const int step = current.isValid() && next.column() < current.column() ? -1 : 1;
    int column = shownColumn(next.column(), step);
    if (column < 0)
        column = shownColumn(next.column(), -step);
    return column < 0 ? current : m_model->index(next.row(), column);
}

// The first column of non-zero width from `from` on in the direction of `step`, or -1.
int ItemGrid::shownColumn(int from, int step) const
{
    for (int column = from; column >= 1 && column < ItemTable::ColumnCount; column += step) {
        if (columnWidth(column) > 0)
            return column;
    }
    return -1;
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
    // A move by the keyboard is reported at once, one by the mouse when the left button is released.
    // The button is asked for too: a release taken by a dialog never reaches the grid.
    if (!m_leftDown || !QGuiApplication::mouseButtons().testFlag(Qt::LeftButton))
        reportCursor();
}

void ItemGrid::reportCursor()
{
    m_reported = currentIndex();
    emit cursorChanged();
}

// Only the left button moves the cursor here; a right click moves it through the row menu.
void ItemGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    m_leftDown = true;
    QTableView::mousePressEvent(event);
}

void ItemGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
    if (!m_leftDown)
        return;
    m_leftDown = false;
    if (currentIndex().isValid() && currentIndex() != m_reported)
        reportCursor();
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
// during a collection; the view would repaint all of itself for any such rectangle. A screen
// reader is told of the change as the view itself would tell it.
void ItemGrid::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QList<int> &roles)
{
    if (topLeft == bottomRight || state() == EditingState || !isVisible()) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    const QRect shown = shownRangeChanged(this, topLeft, bottomRight);
    if (!shown.isEmpty())
        viewport()->update(0, shown.top(), viewport()->width(), shown.height());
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

// A deletion of many rows rebuilds the view, which leaves each height where it stood, now under
// another row; a row the user gave a height of its own takes it along.
void ItemGrid::noteRowHeights()
{
    m_tallRows.clear();
    m_rowHeights.clear();
    const QHeaderView *rows = verticalHeader();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (rows->sectionSize(row) != rows->defaultSectionSize()) {
            m_tallRows.push_back(row);
            m_rowHeights.insert(m_model->rowId(row), rows->sectionSize(row));
        }
    }
}

void ItemGrid::restoreRowHeights()
{
    for (const int row : m_tallRows) {
        if (row < m_model->rowCount())
            setRowHeight(row, verticalHeader()->defaultSectionSize());
    }
    for (int row = 0; row < m_model->rowCount() && !m_rowHeights.isEmpty(); ++row) {
        const auto kept = m_rowHeights.constFind(m_model->rowId(row));
        if (kept != m_rowHeights.constEnd()) {
            setRowHeight(row, *kept);
            m_rowHeights.erase(kept);
        }
    }
    m_tallRows.clear();
    m_rowHeights.clear();
}

void ItemGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
    emit gridDoubleClicked();
}

// Tab in a cell editor keeps the edit and moves on to the next control, as Tab does in the grid.
void ItemGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool leave =
        hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    QTableView::closeEditor(editor, leave ? QAbstractItemDelegate::NoHint : hint);
    if (leave)
        focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
}

bool ItemGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_corner && event->type() == QEvent::Paint) {
        paintCorner();
        return true;
    }
    noteHeaderMouse(watched, event);
    return QTableView::eventFilter(watched, event);
}

// The header cells and the corner: a left double click opens the cursor row as it does on a cell;
// the button is noted for the header's click signal, which does not carry it.
void ItemGrid::noteHeaderMouse(QObject *watched, QEvent *event)
{
    const bool header = watched == horizontalHeader()->viewport() || watched == verticalHeader()->viewport();
    if (!header && watched != m_corner)
        return;
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease)
        m_headerButton = static_cast<QMouseEvent *>(event)->button();
    else if (type == QEvent::MouseButtonDblClick &&
             static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        emit gridDoubleClicked();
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
