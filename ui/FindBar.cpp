#include "ui/FindBar.h"

#include "core/Columns.h"
#include "core/Gbk.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// The count waits for the table to be quiet this long, and lags a running collection by about
// MaxRecountLag at most: each count scans the whole table.
constexpr int RecountDelay = 300;   // ms
constexpr int MaxRecountLag = 1000; // ms

QString ui(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

FindBar::FindBar(ItemGrid *grid)
    : QFrame(grid), m_grid(grid), m_cells(grid->viewport()), m_edit(new QLineEdit(this)),
      m_count(new QLabel(this))
{
    setObjectName(ui("查找栏"));
    setAccessibleName(ui("查找"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto *caption = new QLabel(ui("查找："), this);
    caption->setBuddy(m_edit);
    m_edit->setObjectName(ui("查找编辑框"));
    m_edit->setAccessibleName(ui("查找商品名称"));
    m_count->setObjectName(ui("查找结果"));
    m_count->setAccessibleDescription(ui("匹配的行数"));
    // Of a fixed size, so that a new count redraws the label alone and lays nothing out again.
    m_count->setFixedSize(m_count->fontMetrics().horizontalAdvance(ui("第 100000/100000 行")),
                          m_count->sizeHint().height());
    auto *close = new QToolButton(this);
    close->setText(ui("×"));
    close->setAccessibleName(ui("关闭查找"));
    close->setToolTip(ui("关闭（Esc）"));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 2, 1);
    layout->setSpacing(6);
    layout->addWidget(caption);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_count);
    layout->addWidget(close);
    hide();

    m_recount.setSingleShot(true);
    m_recount.setInterval(RecountDelay);
    connect(&m_recount, &QTimer::timeout, this, &FindBar::recount);
    const auto tableChanged = [this] {
        forgetNames();
        if (!isVisible() || m_edit->text().isEmpty())
            return;
        if (!m_recount.isActive())
            m_changedSince.start();
        if (m_changedSince.elapsed() < MaxRecountLag)
            m_recount.start();
    };
    QAbstractItemModel *model = grid->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, tableChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, tableChanged);
    connect(model, &QAbstractItemModel::modelReset, this, tableChanged);
    connect(model, &QAbstractItemModel::layoutChanged, this, tableChanged);
    // Other cells change often while a collection reads item pages; the names are kept then.
    connect(model, &QAbstractItemModel::dataChanged, this,
            [tableChanged](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                if (topLeft.column() <= Column::Name && bottomRight.column() >= Column::Name)
                    tableChanged();
            });
    connect(m_edit, &QLineEdit::textChanged, this, [this] { findFromCursor(0); });
    connect(close, &QToolButton::clicked, this, &FindBar::dismiss);
    m_edit->installEventFilter(this);
    grid->installEventFilter(this);
    m_cells->installEventFilter(this);
    if (QWidget *window = grid->window(); window != grid)
        window->installEventFilter(this);
}

void FindBar::open()
{
    place();
    show();
    raise();
    m_edit->selectAll();
    m_edit->setFocus(Qt::ShortcutFocusReason);
    // The count starts reading the names as the bar opens rather than at the first key typed into
    // it; until they are read, it says nothing.
    m_count->clear();
    recount();
}

void FindBar::dismiss()
{
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    m_recount.stop();
    forgetNames();
    m_waiting.clear();
    if (hadFocus)
        m_grid->setFocus(Qt::OtherFocusReason);
}

void FindBar::findNext()
{
    if (!isVisible())
        open();
    findFromCursor(1);
}

void FindBar::findPrevious()
{
    if (!isVisible())
        open();
    findFromCursor(-1);
}

// The count, and the row to go to.
FindBar::Scan FindBar::scan(int from, int step)
{
    Scan result;
    // A character GBK lacks would be sought as the "?" it is written as: no name holds it.
    const QByteArray sought = unicodeToGbk(m_edit->text());
    if (gbkToUnicode(sought) != m_edit->text())
        return result;
    const QByteArray folded = FoldedNames::fold(sought);
    if (folded.isEmpty())
        return result;
    const std::vector<int> &rows = matchesOf(folded);
    if (rows.empty())
        return result;
    result.matches = int(rows.size());
    // The place of the row found among the matches, counted from 1.
    if (step > 0) {
        const auto onward = std::lower_bound(rows.begin(), rows.end(), from);
        result.row = onward != rows.end() ? *onward : rows.front();
        result.place = onward != rows.end() ? int(onward - rows.begin()) + 1 : 1;
    } else {
        const auto after = std::upper_bound(rows.begin(), rows.end(), from);
        result.row = after != rows.begin() ? *(after - 1) : rows.back();
        result.place = after != rows.begin() ? int(after - rows.begin()) : result.matches;
    }
    return result;
}

// The rows whose names hold `sought` (folded), ascending. A text that goes on from the last one
// can only be held by names that held that one.
const std::vector<int> &FindBar::matchesOf(const QByteArray &sought)
{
    if (m_keptText.isEmpty() || !sought.startsWith(m_keptText))
        m_kept = m_names.holding(sought);
    else if (sought != m_keptText)
        m_kept = m_names.holding(sought, m_kept);
    m_keptText = sought;
    return m_kept;
}

// Whether the names are read; if not, they are being read.
bool FindBar::namesRead()
{
    if (m_namesState == Names::Unread)
        readNames();
    return m_namesState == Names::Read;
}

// The names are taken on the window thread, their texts shared rather than copied, and folded on
// m_folder: a table of 100,000 rows costs the window thread a few milliseconds.
void FindBar::readNames()
{
    const ItemTableModel *model = m_grid->itemModel();
    QList<QByteArray> names;
    names.reserve(model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->cellText(row, Column::Name));
    m_namesState = Names::Reading;
    m_folder.start([this, names, generation = m_generation] {
        auto folded = std::make_shared<FoldedNames>();
        folded->reserve(int(names.size()));
        for (const QByteArray &name : names)
            folded->append(name);
        QMetaObject::invokeMethod(this,
                                  [this, generation, folded] { takeNames(generation, std::move(*folded)); });
    });
}

// The searches that waited are done in turn; names of rows that have changed since are read again
// while the bar is open.
void FindBar::takeNames(quint64 generation, FoldedNames &&names)
{
    m_namesState = Names::Unread;
    if (generation == m_generation) {
        m_names = std::move(names);
        m_namesState = Names::Read;
    } else if (isHidden()) {
        return;
    }
    const std::vector<int> waiting = std::exchange(m_waiting, {});
    for (const int step : waiting)
        findFromCursor(step);
    if (waiting.empty())
        recount();
}

// A fold already running goes on, and is thrown away when it ends.
void FindBar::forgetNames()
{
    ++m_generation;
    m_names = {};
    if (m_namesState == Names::Read)
        m_namesState = Names::Unread;
    m_kept = {};
    m_keptText.clear();
}

// From the cursor row on (step 0), from the row after it on (1), or from the row before it back
// (-1). Asked for before the names are read, it waits for them and the count says nothing.
void FindBar::findFromCursor(int step)
{
    if (!namesRead()) {
        m_waiting.push_back(step);
        m_matches = 0;
        m_count->clear();
        return;
    }
    const QModelIndex cursor = m_grid->currentIndex();
    if (step >= 0)
        find(cursor.isValid() ? cursor.row() + step : 0, 1);
    else
        find(cursor.isValid() ? cursor.row() - 1 : m_grid->model()->rowCount() - 1, -1);
}

void FindBar::find(int from, int step)
{
    const Scan found = scan(from, step);
    showCount(found, true);
    if (found.row >= 0)
        moveCursorTo(found.row);
}

// The cursor row keeps its place when it still matches; otherwise only the count is shown.
void FindBar::recount()
{
    if (!namesRead())
        return;
    const QModelIndex cursor = m_grid->currentIndex();
    const Scan found = scan(cursor.isValid() ? cursor.row() : 0, 1);
    showCount(found, cursor.isValid() && found.row == cursor.row());
}

void FindBar::showCount(const Scan &found, bool atMatch)
{
    m_matches = found.matches;
    if (m_edit->text().isEmpty())
        m_count->clear();
    else if (found.matches == 0)
        m_count->setText(ui("无匹配"));
    else if (atMatch)
        m_count->setText(ui("第 %1/%2 行").arg(found.place).arg(found.matches));
    else
        m_count->setText(ui("匹配 %1 行").arg(found.matches));
}

// The cursor keeps its column; the row found is shown clear of the bar.
void FindBar::moveCursorTo(int row)
{
    const QModelIndex cursor = m_grid->currentIndex();
    const int column =
        cursor.isValid() && m_grid->columnWidth(cursor.column()) > 0 ? cursor.column() : Column::Name;
    const QModelIndex target = m_grid->model()->index(row, column);
    // Set again only when it changes: a key that keeps the row redraws no cell.
    if (target != cursor || !m_grid->selectionModel()->isSelected(target))
        m_grid->setCurrentIndex(target);
    const QRect cell = m_grid->visualRect(target);
    const int barTop = y() - m_cells->y();
    if (cell.top() < 0 || cell.bottom() >= barTop)
        m_grid->scrollTo(target, QAbstractItemView::PositionAtCenter);
}

// Over the bottom of the cells, as wide as they are.
void FindBar::place()
{
    const QRect cells = m_cells->geometry();
    const int height = std::min(cells.height(), sizeHint().height());
    setGeometry(cells.left(), cells.bottom() + 1 - height, cells.width(), height);
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_cells) {
        if (type == QEvent::Resize || type == QEvent::Move)
            place();
        return false;
    }
    if (type != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
    if (watched == m_edit) {
        if (key->key() == Qt::Key_Escape && plain) {
            dismiss();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                findPrevious();
            else
                findNext();
            return true;
        }
        return false;
    }
    // "/" on the grid opens the bar; a cell being edited, which has the focus, takes it as typed.
    if (watched == m_grid) {
        if (key->text() == QLatin1String("/") && plain && QApplication::focusWidget() == m_grid) {
            open();
            return true;
        }
        return false;
    }
    // An Esc the focused control left reaches the window, which would close: it closes the bar first.
    if (key->key() == Qt::Key_Escape && plain && isVisible()) {
        dismiss();
        return true;
    }
    return false;
}

// Keys the edit leaves (arrows, Page Up) stop here: the grid under the bar would act on them.
// Shift+F10 goes on to open the row menu, as it does from any other control.
void FindBar::keyPressEvent(QKeyEvent *event)
{
    event->setAccepted(event->key() != Qt::Key_F10 || event->modifiers() != Qt::ShiftModifier);
}
