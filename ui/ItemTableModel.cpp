#include "ui/ItemTableModel.h"

#include "core/Gbk.h"

#include <iterator>

ItemTableModel::ItemTableModel(ItemTable &table, QObject *parent)
    : QAbstractTableModel(parent), m_table(table)
{
    // Logging starts before the copy is taken, so no later change can be missed.
    m_table.setChangeObserver(
        [this] { QMetaObject::invokeMethod(this, &ItemTableModel::drain, Qt::QueuedConnection); });
    m_table.takeChanges();
    const auto rows = m_table.snapshot();
    m_rows.reserve(rows.size());
    for (int r = 0; r < int(rows.size()); ++r)
        m_rows.push_back({m_table.rowId(r), rows[r]});
    for (int c = 0; c < ItemTable::ColumnCount; ++c)
        m_widths[c] = m_table.columnWidth(c);
    m_cursorRow = m_table.cursorRow();
    m_cursorColumn = m_table.cursorColumn();
}

ItemTableModel::~ItemTableModel()
{
    m_table.setChangeObserver({});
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
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return gbkToUnicode(m_rows[index.row() + 1].cells[index.column()]);
}

QVariant ItemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || m_rows.empty())
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < ItemTable::ColumnCount ? gbkToUnicode(m_rows[0].cells[section])
                                                                : QVariant();
    return section >= 0 && section < rowCount() ? gbkToUnicode(m_rows[section + 1].cells[0]) : QVariant();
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
    Row &row = m_rows[index.row() + 1];
    row.cells[index.column()] = unicodeToGbk(value.toString());
    m_table.userSetCell(row.id, index.row() + 1, index.column(), row.cells[index.column()]);
    emit dataChanged(index, index);
    return true;
}

QString ItemTableModel::cornerText() const
{
    return m_rows.empty() ? QString() : gbkToUnicode(m_rows[0].cells[0]);
}

void ItemTableModel::userMoveCursor(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    m_cursorRow = index.row() + 1;
    m_cursorColumn = index.column();
    m_table.userMoveCursor(m_rows[m_cursorRow].id, m_cursorRow, m_cursorColumn);
}

void ItemTableModel::drain()
{
    const std::vector<TableChange> changes = m_table.takeChanges();
    m_replaying = true;
    for (const TableChange &change : changes)
        apply(change);
    flushAppends();
    m_replaying = false;
}

void ItemTableModel::apply(const TableChange &change)
{
    using Kind = TableChange::Kind;
    // Appended rows wait so that a run of them enters the view in one step; anything that
    // addresses rows by position goes after them.
    if (change.kind != Kind::RowInserted && change.kind != Kind::CellSet && change.kind != Kind::WidthSet)
        flushAppends();
    switch (change.kind) {
    case Kind::Reset:
        reset();
        break;
    case Kind::RowsTruncated:
        truncate(change.row);
        break;
    case Kind::RowInserted:
        insertRow(change);
        break;
    case Kind::RowDeleted:
        deleteRow(change.row);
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

void ItemTableModel::reset()
{
    for (Row &row : m_rows)
        row.cells = {};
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
    m_rows.resize(count);
    endRemoveRows();
}

void ItemTableModel::insertRow(const TableChange &change)
{
    Row row{change.rowId, {}};
    row.cells[0] = change.text;
    if (change.row == tableRowCount()) {
        m_appended.push_back(std::move(row));
        return;
    }
    flushAppends();
    const int at = change.row;
    beginInsertRows({}, at - 1, at - 1);
    m_rows.insert(m_rows.begin() + at, std::move(row));
    endInsertRows();
    // The table's cursor keeps its row number while the view's follows the moved row.
    if (m_cursorRow >= at)
        emit programCursorMoved(m_cursorRow, m_cursorColumn);
}

void ItemTableModel::deleteRow(int tableRow)
{
    if (tableRow < 0 || tableRow >= int(m_rows.size()))
        return;
    if (tableRow > 0) {
        beginRemoveRows({}, tableRow - 1, tableRow - 1);
        m_rows.erase(m_rows.begin() + tableRow);
        endRemoveRows();
        return;
    }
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

void ItemTableModel::setCell(int tableRow, int column, const QByteArray &text)
{
    if (tableRow < 0 || tableRow >= tableRowCount() || column < 0 || column >= ItemTable::ColumnCount)
        return;
    if (tableRow >= int(m_rows.size())) {
        m_appended[tableRow - m_rows.size()].cells[column] = text;
        return;
    }
    m_rows[tableRow].cells[column] = text;
    if (tableRow == 0) {
        emit headerDataChanged(Qt::Horizontal, column, column);
        return;
    }
    emit dataChanged(index(tableRow - 1, column), index(tableRow - 1, column));
    if (column == 0)
        emit headerDataChanged(Qt::Vertical, tableRow - 1, tableRow - 1);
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
    emit programCursorMoved(tableRow, column);
}
