#pragma once

#include "core/Columns.h"

#include <QByteArray>
#include <QHash>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

// One change to the table, in the order the table made it. A window-side model replays
// these to mirror the table without reading it whole again; the reminder follows its times.
struct TableChange
{
    enum class Kind {
        Reset,
        RowsTruncated,
        RowInserted,
        RowDeleted,
        RowsDeleted,
        CellSet,
        WidthSet,
        CursorMoved
    };
    TableChange(Kind kind, int row = -1, int column = -1, QByteArray text = {}, int width = 0,
                quint64 rowId = 0)
        : kind(kind), row(row), column(column), text(std::move(text)), width(width), rowId(rowId)
    {
    }

    Kind kind;
    int row = -1;    // RowsTruncated: the new row count; CursorMoved: the new cursor row or -1
    int column = -1; // WidthSet: the column; CursorMoved: the cursor column
    QByteArray text; // RowInserted: column 0; CellSet: the text
    int width = 0;
    quint64 rowId = 0;     // RowInserted, RowDeleted, CellSet: the identity of the row
    std::vector<int> rows; // RowsDeleted: the rows removed in one step, ascending, as numbered before
    // RowsDeleted: the identities of `rows`; RowsTruncated to data rows: those of the rows cut off.
    std::vector<quint64> rowIds;
};

// The store of collected offers: row 0 the header row, data rows 1..rowCount-1, twelve
// text cells a row. Every operation is indivisible across threads.
class ItemTable
{
public:
    static constexpr int ColumnCount = 12;
    static constexpr int DefaultColumnWidth = 60;
    static constexpr int RowHeight = 24;
    using Cells = std::array<QByteArray, ColumnCount>;

    ItemTable();

    int rowCount() const;
    void setRowCount(int count);
    int cursorRow() const;
    int cursorColumn() const;
    void setCell(int row, int column, const QByteArray &text);
    std::optional<QByteArray> getCell(int row, int column) const;
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;
    void deleteRow(int row);
    // Deletes, in one indivisible step, every data row whose cell in `column` `drop` accepts;
    // returns how many went. The cursor ends where deleting them one by one, bottom up, puts it.
    int deleteRowsWhere(int column, const std::function<bool(const QByteArray &)> &drop);
    // Returns the new row's identity.
    quint64 insertRow(const QByteArray &text, int position);
    void resetTable();
    void writeHeader();
    // Bytes of text written into cells since the last reset, overwritten and deleted ones
    // included: what a run that began with the reset has put in, at most.
    qsizetype textBytesWritten() const;

    // The user's actions in the grid, addressed by row identity so that a row a job has
    // moved or removed meanwhile is never mistaken for another. `rowHint` is where the grid
    // shows the row; the row is looked for there first.
    quint64 rowId(int row) const;
    // The row that has identity `rowId` now, or -1.
    int rowOf(quint64 rowId) const;
    void userSetCell(quint64 rowId, int rowHint, int column, const QByteArray &text);
    // A job's write to a row it appended or read earlier (a data cell, never column 0);
    // nothing when the row has gone.
    void setCellOfRow(quint64 rowId, int rowHint, int column, const QByteArray &text);
    void userMoveCursor(quint64 rowId, int rowHint, int column);

    // Calls visit(rowId, cells) for the data rows of the given identities still in the table,
    // in row order, in one indivisible step; visit must not call back into the table.
    template <typename Visit> void visitRowsWithIds(const std::vector<quint64> &rowIds, Visit &&visit) const
    {
        std::lock_guard lock(m_mutex);
        for (const int row : rowsOfIdsLocked(rowIds))
            visit(m_rows[row]->id, m_rows[row]->cells);
    }
    // A consistent copy of every row, the header row first.
    std::vector<Cells> snapshot() const;

    // Calls visit(rowId, cells) for every data row, in one indivisible step and without copying;
    // visit must not call back into the table.
    template <typename Visit> void visitRows(Visit &&visit) const
    {
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 1; i < m_rows.size(); ++i)
            visit(m_rows[i]->id, std::as_const(m_rows[i]->cells));
    }
    // In one indivisible step: every data row whose cell in `keyColumn` is a key of `texts` gets
    // that key's text in `column`. Only cells whose text differs are written (and logged).
    void setCellsByKey(int keyColumn, int column, const QHash<QByteArray, QByteArray> &texts);
    // Reads rows first, first + 1, ... in one indivisible step and without copying, calling
    // visit(row, cells) until it returns false or the table ends, provided row first - 1 is still
    // the row `joinId` names (not asked for first 0): slices read one after another then fit
    // together though the lock is let go between them. Returns the identity of the last row
    // visited (joinId when none was), or 0 when the rows before `first` moved and none was read.
    // visit must not call back into the table.
    template <typename Visit> quint64 readSlice(quint64 joinId, int first, Visit &&visit) const
    {
        std::lock_guard lock(m_mutex);
        const int count = int(m_rows.size());
        if (first < 0 || (first > 0 && (first > count || m_rows[first - 1]->id != joinId)))
            return 0;
        quint64 last = joinId;
        for (int row = first; row < count; ++row) {
            last = m_rows[row]->id;
            if (!visit(row, m_rows[row]->cells))
                break;
        }
        return last;
    }

    // The change log has several readers, each taking every change made after it opened, in
    // order; a change is kept until each reader has taken it, so a reader that takes seldom
    // holds the log long. Without readers nothing is logged.
    using ChangeReader = int;
    using ChangeBatch = std::shared_ptr<const std::vector<TableChange>>;
    // The changes a reader takes at once: batches in order, shared with the other readers.
    using ChangeBatches = std::vector<ChangeBatch>;
    // Opens a reader and, in the same indivisible step, calls visit(rowId, cells) for every row,
    // the header row first: the state its changes start from. `notify`, when set, runs outside
    // the lock whenever the reader's part of the log goes from empty to not empty; the reader
    // then calls takeChanges(). visit must not call back into the table.
    template <typename Visit> ChangeReader openChangeReader(std::function<void()> notify, Visit &&visit)
    {
        std::lock_guard lock(m_mutex);
        for (const auto &row : m_rows)
            visit(row->id, std::as_const(row->cells));
        return openReaderLocked(std::move(notify));
    }
    void closeChangeReader(ChangeReader reader);
    ChangeBatches takeChanges(ChangeReader reader);
    // A reader done with a batch lets go of it here: the last copy may hold the only references
    // to a whole collection's texts, and is freed on a pool thread.
    static void releaseBatch(ChangeBatch &&batch);

private:
    struct Row
    {
        quint64 id;
        Cells cells;
    };

    bool validRow(int row) const { return row >= 0 && row < int(m_rows.size()); }
    static bool validColumn(int column) { return column >= 0 && column < ColumnCount; }
    std::unique_ptr<Row> makeRow();
    int indexOfId(quint64 id, int hint) const;
    int sortedIndexOfId(quint64 id, std::size_t from) const;
    std::vector<int> rowsOfIdsLocked(std::vector<quint64> ids) const;
    void setCellLocked(int row, int column, const QByteArray &text);
    void setColumnWidthLocked(int column, int width);
    void moveCursorLocked(int row, int column);
    int deleteJudgedLocked(int column, const std::unordered_map<quint64, QByteArray> &judged,
                           const std::function<bool(const QByteArray &)> &drop, bool &wasEmpty);
    struct Reader
    {
        ChangeReader id;
        quint64 next; // the number of the first batch not yet taken
        std::function<void()> notify;
        bool notified = false; // told of changes it has not taken yet
        bool toNotify = false; // to be told once the lock is let go
    };

    ChangeReader openReaderLocked(std::function<void()> notify);
    bool record(TableChange change);
    void notifyIf(bool wasEmpty);
    void sealLocked();

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Row>> m_rows; // guarded by m_mutex
    std::array<int, ColumnCount> m_widths{};  // guarded by m_mutex
    int m_cursorRow = -1;                     // guarded by m_mutex
    int m_cursorColumn = -1;                  // guarded by m_mutex
    quint64 m_nextId = 1;                     // guarded by m_mutex
    qsizetype m_textWritten = 0;              // guarded by m_mutex
    // The log, guarded by m_mutex: batches that some reader has yet to take, numbered on from
    // m_firstBatch, then the changes logged since the last batch was closed.
    std::vector<TableChange> m_changes;
    std::deque<ChangeBatch> m_batches;
    quint64 m_firstBatch = 0;
    std::vector<Reader> m_readers;
    ChangeReader m_lastReader = 0;
};
