#include "ui/ItemTableModel.h"

#include "core/FreeElsewhere.h"
#include "core/Gbk.h"
#include "ui/WatchMark.h"

#include <QSize>

#include <algorithm>
#include <utility>

namespace {

constexpr int ChangesBetweenClockReads = 64;
// A deletion touching more separate runs of rows than this is shown by rebuilding the view:
// each run removed on its own costs the view work in proportion to the whole table.
constexpr int RunsRemovedOneByOne = 16;
// Removing a long run costs the view more than rebuilding it from the rows that are left.
constexpr int RowsRemovedInRuns = 1000;
// When most rows go, the few left move to a new list and the old one is freed on another thread.
// Otherwise the list is closed up in place, since filling a fresh list costs more a row than
// moving one up.
constexpr std::size_t NewListBelow = 5;

// Only the start of a long text is decoded for display: a cell shows one line of what fits.
QString shownText(const QByteArray &gbk)
{
    if (gbk.size() <= ItemTableModel::ShownBytes)
        return isAscii(gbk) ? QString::fromLatin1(gbk) : gbkToUnicode(gbk);
    return gbkToUnicode(gbkPrefix(gbk, ItemTableModel::ShownBytes)) + QChar(0x2026);
}

} // namespace

ItemTableModel::ItemTableModel(ItemTable &table, QObject *parent)
    : QAbstractTableModel(parent), m_table(table)
{
    m_drainTimer.setSingleShot(true);
    connect(&m_drainTimer, &QTimer::timeout, this, &ItemTableModel::drain);
    m_rows.reserve(std::size_t(m_table.rowCount()));
    // The rows are copied as the log starts, so no later change can be missed.
    m_reader = m_table.openChangeReader(
        [this] {
            m_logged = true;
            QMetaObject::invokeMethod(this, &ItemTableModel::scheduleDrain, Qt::QueuedConnection);
        },
        [this](quint64 id, const ItemTable::Cells &cells) {
            m_rows.push_back(std::make_unique<Row>(Row{id, cells, m_era}));
        });
    for (int c = 0; c < ItemTable::ColumnCount; ++c)
        m_widths[c] = m_table.columnWidth(c);
    m_cursorRow = m_table.cursorRow();
    m_cursorColumn = m_table.cursorColumn();
}

ItemTableModel::~ItemTableModel()
{
    m_table.closeChangeReader(m_reader);
}

int ItemTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || m_rows.empty() ? 0 : int(m_rows.size()) - 1;
}

int ItemTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ItemTable::ColumnCount;
}

QVariant ItemTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const ItemTable::Cells &cells = cellsOf(*m_rows[index.row() + 1]);
    const QByteArray &cell = cells[index.column()];
    if ((role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) &&
        index.column() == Column::Name && (!m_watched.isEmpty() || !m_chosen.isEmpty())) {
        const QByteArray &address = cells[Column::ItemUrl];
        const bool watched = m_watched.contains(address);
        const bool chosen = m_chosen.contains(address);
        if (watched || chosen)
            return WatchMark::data(shownText(cell), role, watched, chosen);
    }
    if (role == Qt::DisplayRole)
        return shownText(cell);
    // The editor gets the whole text, so that an edit never cuts it.
    return role == Qt::EditRole ? QVariant(gbkToUnicode(cell)) : QVariant();
}

QVariant ItemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (m_rows.empty())
        return {};
    if (orientation == Qt::Horizontal) {
        if (role != Qt::DisplayRole || section < 0 || section >= ItemTable::ColumnCount)
            return {};
        return shownText(cellsOf(*m_rows[0])[section]);
    }
    if (section < 0 || section >= rowCount())
        return {};
    // The row header has a fixed width: its size needs no text laid out, row by row.
    if (role == Qt::SizeHintRole)
        return QSize(m_widths[0], ItemTable::RowHeight);
    return role == Qt::DisplayRole ? QVariant(shownText(cellsOf(*m_rows[section + 1])[Column::StartTime]))
                                   : QVariant();
}

Qt::ItemFlags ItemTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Column 0 is shown as the row header and never edited. It stays selectable: a column whose
    // cells are all unselectable makes every selection test scan the whole table.
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return index.column() == 0 ? flags : flags | Qt::ItemIsEditable;
}

bool ItemTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    Row &row = *m_rows[index.row() + 1];
    QByteArray &cell = writableCells(row)[index.column()];
    // An edit that changed nothing keeps the bytes as they came, also those that are no character.
    if (value.toString() == gbkToUnicode(cell))
        return true;
    cell = unicodeToGbk(value.toString());
    m_table.userSetCell(row.id, index.row() + 1, index.column(), cell);
    emit dataChanged(index, index);
    return true;
}

void ItemTableModel::setWatchedAddresses(QSet<QByteArray> addresses)
{
    m_watched = std::move(addresses);
    if (rowCount() > 0)
        emit dataChanged(index(0, Column::Name), index(rowCount() - 1, Column::Name));
}

void ItemTableModel::setChosenAddresses(QSet<QByteArray> addresses)
{
    m_chosen = std::move(addresses);
    if (rowCount() > 0)
        emit dataChanged(index(0, Column::Name), index(rowCount() - 1, Column::Name));
}

QString ItemTableModel::cornerText() const
{
    return m_rows.empty() ? QString() : shownText(cellsOf(*m_rows[0])[Column::StartTime]);
}

void ItemTableModel::userMoveCursor(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    m_cursorRow = index.row() + 1;
    m_cursorColumn = index.column();
    m_table.userMoveCursor(m_rows[m_cursorRow]->id, m_cursorRow, m_cursorColumn);
}

void ItemTableModel::scheduleDrain()
{
    if (m_drainTimer.isActive())
        return;
    // Changes arriving soon after a drain wait for the next one, so that a writer adding rows
    // one by one costs one replay and one repaint per interval, not per row.
    const qint64 since = m_sinceDrain.isValid() ? m_sinceDrain.elapsed() : DrainInterval;
    m_drainTimer.start(int(std::max<qint64>(0, DrainInterval - since)));
}

void ItemTableModel::drain()
{
    m_drainTimer.stop();
    m_sinceDrain.start();
    m_logged = false;
    for (auto &batch : m_table.takeChanges(m_reader))
        m_pending.push_back(std::move(batch));
    QElapsedTimer slice;
    slice.start();
    m_replaying = true;
    for (int applied = 1; !m_pending.empty(); ++applied) {
        apply((*m_pending.front())[m_next]);
        if (++m_next == m_pending.front()->size()) {
            ItemTable::releaseBatch(std::move(m_pending.front()));
            m_pending.pop_front();
            m_next = 0;
        }
        if (applied % ChangesBetweenClockReads == 0 && slice.elapsed() >= SliceBudget)
            break;
    }
    flushAll();
    m_replaying = false;
    if (!m_pending.empty())
        m_drainTimer.start(0);
    else if (m_logged)
        scheduleDrain();
}

void ItemTableModel::apply(const TableChange &change)
{
    using Kind = TableChange::Kind;
    // A run of deletions stays open across cursor moves, which are shown at the end of the slice.
    if (change.kind != Kind::RowDeleted && change.kind != Kind::CursorMoved && change.kind != Kind::WidthSet)
        flushRemovals();
    switch (change.kind) {
    case Kind::Reset:
        flushAll();
        reset();
        break;
    case Kind::RowsTruncated:
        flushAll();
        truncate(change.row);
        break;
    case Kind::RowInserted:
        insertRow(change);
        break;
    case Kind::RowDeleted:
        deleteRow(change.row);
        break;
    case Kind::RowsDeleted:
        flushAll();
        deleteRows(change.rows);
        break;
    case Kind::CellSet:
        setCell(change.row, change.column, change.text);
        break;
    case Kind::WidthSet:
        setWidth(change.column, change.width);
        break;
    case Kind::CursorMoved:
        moveCursor(change.row, change.column);
        break;
    }
}

void ItemTableModel::flushAll()
{
    flushRemovals();
    flushAppends();
    flushCells();
    flushCursor();
}

// Appended rows wait so that a run of them enters the view in one step.
void ItemTableModel::flushAppends()
{
    if (m_appended.empty())
        return;
    auto first = m_appended.begin();
    if (m_rows.empty()) {
        m_rows.push_back(std::move(*first++));
        emit headerDataChanged(Qt::Horizontal, 0, ItemTable::ColumnCount - 1);
    }
    if (first != m_appended.end()) {
        const int from = int(m_rows.size()) - 1;
        beginInsertRows({}, from, from + int(m_appended.end() - first) - 1);
        m_rows.insert(m_rows.end(), std::make_move_iterator(first),
                      std::make_move_iterator(m_appended.end()));
        endInsertRows();
    }
    m_appended.clear();
}

// Cell changes are announced once a slice, as the rectangle holding them all.
void ItemTableModel::flushCells()
{
    if (m_dirtyFirstRow >= 0)
        emit dataChanged(index(m_dirtyFirstRow, m_dirtyFirstColumn),
                         index(m_dirtyLastRow, m_dirtyLastColumn));
    if (m_headerFirst >= 0)
        emit headerDataChanged(Qt::Vertical, m_headerFirst, m_headerLast);
    m_dirtyFirstRow = m_dirtyLastRow = m_dirtyFirstColumn = m_dirtyLastColumn = -1;
    m_headerFirst = m_headerLast = -1;
}

// Consecutive deletions of neighbouring rows leave the view as one run.
void ItemTableModel::flushRemovals()
{
    if (m_removeFirst < 0)
        return;
    beginRemoveRows({}, m_removeFirst, m_removeLast);
    m_rows.erase(m_rows.begin() + m_removeFirst + 1, m_rows.begin() + m_removeLast + 2);
    endRemoveRows();
    m_removeFirst = m_removeLast = -1;
}

void ItemTableModel::flushCursor()
{
    if (!m_cursorMoved)
        return;
    m_cursorMoved = false;
    emit programCursorMoved(m_cursorRow, m_cursorColumn);
}

ItemTable::Cells &ItemTableModel::writableCells(Row &row)
{
    if (row.era != m_era) {
        row.cells = {};
        row.era = m_era;
    }
    return row.cells;
}

std::unique_ptr<ItemTableModel::Row> ItemTableModel::makeRow(quint64 id) const
{
    return std::make_unique<Row>(Row{id, {}, m_era});
}

// The rows keep their places and identities; their texts are let go of as the rows are written
// again or removed, which a collection does next.
void ItemTableModel::reset()
{
    ++m_era;
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, ItemTable::ColumnCount - 1));
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }
    emit headerDataChanged(Qt::Horizontal, 0, ItemTable::ColumnCount - 1);
    for (int c = 0; c < ItemTable::ColumnCount; ++c)
        setWidth(c, ItemTable::DefaultColumnWidth);
    emit tableReset();
    moveCursor(-1, -1);
}

void ItemTableModel::truncate(int count)
{
    if (count < 1 || count >= int(m_rows.size()))
        return;
    beginRemoveRows({}, count - 1, int(m_rows.size()) - 2);
    if (std::size_t(count) * NewListBelow < m_rows.size()) {
        RowList left(std::make_move_iterator(m_rows.begin()),
                     std::make_move_iterator(m_rows.begin() + count));
        freeElsewhere(std::exchange(m_rows, std::move(left)));
    } else {
        RowList gone(std::make_move_iterator(m_rows.begin() + count), std::make_move_iterator(m_rows.end()));
        m_rows.resize(count);
        freeElsewhere(std::move(gone));
    }
    endRemoveRows();
}

void ItemTableModel::insertRow(const TableChange &change)
{
    auto row = makeRow(change.rowId);
    row->cells[Column::StartTime] = change.text;
    if (change.row == tableRowCount()) {
        m_appended.push_back(std::move(row));
        return;
    }
    flushAll();
    const int at = change.row;
    beginInsertRows({}, at - 1, at - 1);
    m_rows.insert(m_rows.begin() + at, std::move(row));
    endInsertRows();
    // The table's cursor keeps its row number while the view's follows the moved row.
    if (m_cursorRow >= at)
        m_cursorMoved = true;
}

void ItemTableModel::deleteRow(int tableRow)
{
    if (tableRow < 0 || tableRow >= tableRowCount())
        return;
    flushAppends();
    flushCells();
    if (tableRow > 0) {
        const int row = tableRow - 1;
        if (m_removeFirst >= 0 && row == m_removeFirst - 1) {
            m_removeFirst = row; // bottom up
        } else if (m_removeFirst >= 0 && row == m_removeFirst) {
            ++m_removeLast; // top down: the row after the run took its place
        } else {
            flushRemovals();
            m_removeFirst = m_removeLast = row;
        }
        return;
    }
    flushRemovals();
    // The header row itself went: the first data row takes its place.
    if (m_rows.size() > 1) {
        beginRemoveRows({}, 0, 0);
        m_rows.erase(m_rows.begin());
        endRemoveRows();
    } else {
        m_rows.clear();
    }
    emit headerDataChanged(Qt::Horizontal, 0, ItemTable::ColumnCount - 1);
}

void ItemTableModel::deleteRows(const std::vector<int> &tableRows)
{
    // Runs of neighbouring rows, as [first, last] table rows, bottom run first.
    std::vector<std::pair<int, int>> runs;
    for (auto it = tableRows.rbegin(); it != tableRows.rend(); ++it) {
        if (*it < 1 || *it >= int(m_rows.size()))
            continue;
        if (!runs.empty() && runs.back().first == *it + 1)
            runs.back().first = *it;
        else
            runs.emplace_back(*it, *it);
    }
    if (int(runs.size()) <= RunsRemovedOneByOne && int(tableRows.size()) <= RowsRemovedInRuns) {
        for (const auto &[first, last] : runs) {
            beginRemoveRows({}, first - 1, last - 1);
            m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
            endRemoveRows();
        }
        return;
    }
    beginResetModel();
    std::vector<bool> gone(m_rows.size(), false);
    for (const auto &[first, last] : runs)
        std::fill(gone.begin() + first, gone.begin() + last + 1, true);
    std::size_t goneCount = 0;
    for (const auto &[first, last] : runs)
        goneCount += std::size_t(last - first + 1);
    const std::size_t keptCount = m_rows.size() - goneCount;
    if (keptCount * NewListBelow < goneCount) {
        RowList left;
        left.reserve(keptCount);
        for (std::size_t row = 0; row < m_rows.size(); ++row) {
            if (!gone[row])
                left.push_back(std::move(m_rows[row]));
        }
        freeElsewhere(std::exchange(m_rows, std::move(left)));
    } else {
        // The rows that go are taken out before the others move up over them, so that they are
        // freed later too, not one by one in this step.
        RowList goneRows;
        goneRows.reserve(goneCount);
        std::size_t kept = 0;
        for (std::size_t row = 0; row < m_rows.size(); ++row) {
            if (gone[row])
                goneRows.push_back(std::move(m_rows[row]));
            else
                m_rows[kept++] = std::move(m_rows[row]);
        }
        m_rows.resize(kept);
        freeElsewhere(std::move(goneRows));
    }
    endResetModel();
    // The rebuilt view has no cursor until it is shown again.
    m_cursorMoved = true;
}

void ItemTableModel::setCell(int tableRow, int column, const QByteArray &text)
{
    if (tableRow < 0 || tableRow >= tableRowCount() || column < 0 || column >= ItemTable::ColumnCount)
        return;
    if (tableRow >= int(m_rows.size())) {
        m_appended[tableRow - m_rows.size()]->cells[column] = text;
        return;
    }
    writableCells(*m_rows[tableRow])[column] = text;
    if (tableRow == 0) {
        emit headerDataChanged(Qt::Horizontal, column, column);
        return;
    }
    const int row = tableRow - 1;
    if (m_dirtyFirstRow < 0) {
        m_dirtyFirstRow = m_dirtyLastRow = row;
        m_dirtyFirstColumn = m_dirtyLastColumn = column;
    } else {
        m_dirtyFirstRow = std::min(m_dirtyFirstRow, row);
        m_dirtyLastRow = std::max(m_dirtyLastRow, row);
        m_dirtyFirstColumn = std::min(m_dirtyFirstColumn, column);
        m_dirtyLastColumn = std::max(m_dirtyLastColumn, column);
    }
    if (column == 0) {
        m_headerFirst = m_headerFirst < 0 ? row : std::min(m_headerFirst, row);
        m_headerLast = std::max(m_headerLast, row);
    }
}

void ItemTableModel::setWidth(int column, int width)
{
    if (column < 0 || column >= ItemTable::ColumnCount)
        return;
    m_widths[column] = width;
    emit columnWidthChanged(column, width);
}

void ItemTableModel::moveCursor(int tableRow, int column)
{
    m_cursorRow = tableRow;
    m_cursorColumn = column;
    m_cursorMoved = true;
}
