#pragma once

#include "core/ItemTable.h"

#include <QAbstractTableModel>

#include <array>
#include <vector>

// The grid's view of ItemTable, kept on the window thread. It mirrors the table by replaying
// the table's change log, so the grid never sees a half-applied change and never re-reads the
// whole table. Model row r is table row r + 1; the table's header row and column 0 are given
// to the view as header data.
class ItemTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The table must have no other writer while the model is being built, and must outlive it.
    explicit ItemTableModel(ItemTable &table, QObject *parent = nullptr);
    ~ItemTableModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Table row 0, column 0: the title the grid shows in its corner.
    QString cornerText() const;
    int columnWidth(int column) const { return m_widths[column]; }
    // True while the log is being replayed: selection moves then are the program's, not the user's.
    bool isReplaying() const { return m_replaying; }
    // The user put the grid's cursor on this cell.
    void userMoveCursor(const QModelIndex &index);

public slots:
    // Applies every change the table has logged since the last call.
    void drain();

signals:
    void columnWidthChanged(int column, int width);
    // resetTable: every row back to the standard height.
    void tableReset();
    // The program moved or cleared the table's cursor (table row and column, -1 for none).
    void programCursorMoved(int tableRow, int column);

private:
    struct Row
    {
        quint64 id = 0;
        ItemTable::Cells cells;
    };

    void apply(const TableChange &change);
    void flushAppends();
    void reset();
    void truncate(int count);
    void insertRow(const TableChange &change);
    void deleteRow(int tableRow);
    void setCell(int tableRow, int column, const QByteArray &text);
    void setWidth(int column, int width);
    void moveCursor(int tableRow, int column);
    int tableRowCount() const { return int(m_rows.size() + m_appended.size()); }

    ItemTable &m_table;
    std::vector<Row> m_rows;     // m_rows[0] is the header row
    std::vector<Row> m_appended; // rows appended during one replay, inserted into the view in one step
    std::array<int, ItemTable::ColumnCount> m_widths{};
    int m_cursorRow = -1;
    int m_cursorColumn = -1;
    bool m_replaying = false;
};
