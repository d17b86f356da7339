#pragma once

#include "core/ItemTable.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>

#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

// The grid's view of ItemTable, kept on the window thread. It mirrors the table by replaying
// the table's change log, so the grid never sees a half-applied change and never re-reads the
// whole table. Model row r is table row r + 1; the table's header row and column 0 are given
// to the view as header data. The log is replayed at most every DrainInterval, in slices of
// about SliceBudget, so a busy writer costs the window a bounded share of each frame.
class ItemTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int DrainInterval = 100; // ms
    static constexpr int SliceBudget = 4;     // ms
    // A text longer than this many bytes is shown cut, with an ellipsis; the table keeps it whole.
    static constexpr int ShownBytes = 1024;

    // The table must have no other writer while the model is being built, and must outlive it.
    explicit ItemTableModel(ItemTable &table, QObject *parent = nullptr);
    ~ItemTableModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The identity of the table row shown as model row `row`.
    quint64 rowId(int row) const { return m_rows[row + 1]->id; }
    // The GBK text of a cell as the grid has it, without decoding.
    const QByteArray &cellText(int row, int column) const { return cellsOf(*m_rows[row + 1])[column]; }
    // Table row 0, column 0: the title the grid shows in its corner.
    QString cornerText() const;
    int columnWidth(int column) const { return m_widths[column]; }
    // True while the log is being replayed: selection moves then are the program's, not the user's.
    bool isReplaying() const { return m_replaying; }
    // The user put the grid's cursor on this cell.
    void userMoveCursor(const QModelIndex &index);

    // Rows whose item address is one of these carry the restock watch's mark.
    void setWatchedAddresses(QSet<QByteArray> addresses);
    // Rows whose item address is one of these carry the mark of an offer chosen for a reminder.
    void setChosenAddresses(QSet<QByteArray> addresses);

    // True until every change the table has logged so far is shown.
    bool hasPendingChanges() const { return m_logged || m_drainTimer.isActive() || !m_pending.empty(); }

public slots:
    // Applies the changes the table has logged since the last call, as many as fit in a slice;
    // the rest follow in the next slice.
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
        // The cells hold texts only while this is the model's era: emptying the table starts a
        // new era instead of visiting every row.
        quint64 era = 0;
    };
    // Rows are held by pointer: growing or closing up the list moves pointers, not whole rows.
    // Rows gone from the view are freed on another thread, so that the window thread's work at
    // a removal does not grow with the rows removed; their texts' counts of references are safe
    // across threads.
    using RowList = std::vector<std::unique_ptr<Row>>;

    const ItemTable::Cells &cellsOf(const Row &row) const { return row.era == m_era ? row.cells : NoCells; }
    // The cells of a row about to be written; those of an earlier era are emptied first.
    ItemTable::Cells &writableCells(Row &row);
    std::unique_ptr<Row> makeRow(quint64 id) const;

    void scheduleDrain();
    void apply(const TableChange &change);
    void flushAll();
    void flushAppends();
    void flushCells();
    void flushRemovals();
    void flushCursor();
    void reset();
    void truncate(int count);
    void insertRow(const TableChange &change);
    void deleteRow(int tableRow);
    void deleteRows(const std::vector<int> &tableRows);
    void setCell(int tableRow, int column, const QByteArray &text);
    void setWidth(int column, int width);
    void moveCursor(int tableRow, int column);
    int tableRowCount() const
    {
        return int(m_rows.size() + m_appended.size()) -
               (m_removeFirst < 0 ? 0 : m_removeLast - m_removeFirst + 1);
    }

    ItemTable &m_table;
    ItemTable::ChangeReader m_reader = 0;
    RowList m_rows;     // m_rows[0] is the header row
    RowList m_appended; // rows appended during one replay, inserted into the view in one step
    quint64 m_era = 0;
    static inline const ItemTable::Cells NoCells{};
    std::array<int, ItemTable::ColumnCount> m_widths{};
    int m_cursorRow = -1;
    int m_cursorColumn = -1;
    bool m_replaying = false;

    std::atomic<bool> m_logged = false;           // the table has logged changes not yet taken
    std::deque<ItemTable::ChangeBatch> m_pending; // taken from the table, not yet applied
    std::size_t m_next = 0;                       // the first change of the first batch not yet applied
    QTimer m_drainTimer;
    QElapsedTimer m_sinceDrain;
    // Changes applied to the rows whose signals wait for the end of the slice.
    int m_dirtyFirstRow = -1; // model rows; -1: no cell changed
    int m_dirtyLastRow = -1;
    int m_dirtyFirstColumn = -1;
    int m_dirtyLastColumn = -1;
    int m_headerFirst = -1; // model rows whose row header changed
    int m_headerLast = -1;
    int m_removeFirst = -1; // model rows deleted by the table, still in m_rows
    int m_removeLast = -1;
    bool m_cursorMoved = false;
    QSet<QByteArray> m_watched;
    QSet<QByteArray> m_chosen;
};
