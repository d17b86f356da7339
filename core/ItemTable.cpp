/*
 * Keeps a table shared between threads: row 0 is the header, each later row is a data row, and
 * every row holds twelve byte-string cells plus an identity drawn from a counter that only grows.
 * Each mutating method takes m_mutex, changes rows, widths or cursor, and logs a TableChange
 * through record(). record() reports whether a reader was newly marked to be told, and notifyIf()
 * runs those callbacks after the lock is let go. sealLocked() closes logged changes into shared
 * batches numbered from m_firstBatch, and takeChanges() hands each reader the batches from its
 * `next` on. Grid calls address rows by identity plus a hint, so a row that a job moved is still
 * found.
 */
#include "core/ItemTable.h"

#include "core/FreeElsewhere.h"
#include "core/Gbk.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace {

// A column's title, as UTF-8, and the width writeHeader() gives it.
struct ColumnSetting
{
    const char *title;
    int width;
};

const std::array<ColumnSetting, ItemTable::ColumnCount> &columnSettings()
{
    // One entry per column, in column order; the array is built once, on first call.
    static const std::array<ColumnSetting, ItemTable::ColumnCount> settings{{
        {"时间", 45},
        {"名称", 360},
        {"价格", 55},
        {"来源", 50},
        {"手机秒杀", 70},
        {"总库存", 45},
        {"提示", 0},
        {"地址", 0},
        {"图片", 0},
        {"MoreInfo", 0},
        {"原价", 0},
        {"Qrcode", 0},
    }};
    return settings;
}

const std::array<QByteArray, ItemTable::ColumnCount> &columnTitles()
{
    // The titles are converted to GBK once, in the static's initialisation, so writeHeader() does
    // not encode them on every call.
    static const auto titles = [] {
        std::array<QByteArray, ItemTable::ColumnCount> converted;
        for (int c = 0; c < ItemTable::ColumnCount; ++c)
            converted[c] = utf8ToGbk(columnSettings()[c].title);
        return converted;
    }();
    return titles;
}

} // namespace

// A new table holds only the header row, with identity 1, and nothing is logged because no reader
// can exist yet.
ItemTable::ItemTable()
{
    m_widths.fill(DefaultColumnWidth);
    m_rows.push_back(makeRow());
}

std::unique_ptr<ItemTable::Row> ItemTable::makeRow()
{
    // Identities only grow, so rows appended in turn have ascending identities, which
    // sortedIndexOfId() relies on.
    return std::make_unique<Row>(Row{m_nextId++, {}});
}

// Returns whether a reader is to be told.
bool ItemTable::record(TableChange change)
{
    // With no reader the change is dropped, not kept.
    if (m_readers.empty())
        return false;
    bool notify = false;
    // A reader is flagged only on its first change since it last took; later changes set nothing,
    // so its notify runs once per empty-to-not-empty step.
    for (Reader &reader : m_readers) {
        if (reader.notify && !reader.notified) {
            reader.notified = reader.toNotify = true;
            notify = true;
        }
    }
    m_changes.push_back(std::move(change));
    return notify;
}

void ItemTable::notifyIf(bool wasEmpty)
{
    if (!wasEmpty)
        return;
    // The callbacks are copied under the lock and called after it is let go, so a callback may
    // call takeChanges(), which locks the same non-recursive mutex.
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard lock(m_mutex);
        for (Reader &reader : m_readers) {
            if (std::exchange(reader.toNotify, false))
                calls.push_back(reader.notify);
        }
    }
    for (const auto &call : calls)
        call();
}

int ItemTable::rowCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_rows.size());
}

void ItemTable::setRowCount(int count)
{
    // A count of 0 or less is ignored, so the header row always stays.
    if (count <= 0)
        return;
    bool wasEmpty = false;
    {
        std::lock_guard lock(m_mutex);
        if (count < int(m_rows.size())) {
            TableChange change(TableChange::Kind::RowsTruncated, count);
            // The identities of the cut rows are kept only when data rows remain and a reader
            // exists. For example, going from 5 rows to 3 records the identities of rows 3 and 4.
            if (count > 1 && !m_readers.empty()) {
                for (std::size_t i = std::size_t(count); i < m_rows.size(); ++i)
                    change.rowIds.push_back(m_rows[i]->id);
            }
            m_rows.resize(count);
            wasEmpty = record(std::move(change));
            // A cursor on a removed row is cleared to -1, -1.
            if (m_cursorRow >= count)
                moveCursorLocked(-1, -1);
        }
        // Growing appends empty rows, each logged as its own RowInserted with a fresh identity.
        while (int(m_rows.size()) < count) {
            m_rows.push_back(makeRow());
            wasEmpty |= record(
                {TableChange::Kind::RowInserted, int(m_rows.size()) - 1, -1, {}, 0, m_rows.back()->id});
        }
    }
    notifyIf(wasEmpty);
}

int ItemTable::cursorRow() const
{
    std::lock_guard lock(m_mutex);
    return m_cursorRow;
}

int ItemTable::cursorColumn() const
{
    std::lock_guard lock(m_mutex);
    return m_cursorColumn;
}

void ItemTable::setCellLocked(int row, int column, const QByteArray &text)
{
    m_rows[row]->cells[column] = text;
    // The counter only adds, so overwritten text still counts.
    m_textWritten += text.size();
}

void ItemTable::setCell(int row, int column, const QByteArray &text)
{
    bool wasEmpty = false;
    {
        std::lock_guard lock(m_mutex);
        // Row 0 passes this check, so setCell() can write header cells, unlike setCellOfRow().
        if (!validRow(row) || !validColumn(column))
            return;
        setCellLocked(row, column, text);
        wasEmpty = record({TableChange::Kind::CellSet, row, column, text, 0, m_rows[row]->id});
    }
    notifyIf(wasEmpty);
}

std::optional<QByteArray> ItemTable::getCell(int row, int column) const
{
    std::lock_guard lock(m_mutex);
    if (!validRow(row) || !validColumn(column))
        return std::nullopt;
    return m_rows[row]->cells[column];
}

void ItemTable::setColumnWidthLocked(int column, int width)
{
    m_widths[column] = width;
}

void ItemTable::setColumnWidth(int column, int width)
{
    bool wasEmpty = false;
    {
        std::lock_guard lock(m_mutex);
        // Negative widths are ignored without logging.
        if (!validColumn(column) || width < 0)
            return;
        setColumnWidthLocked(column, width);
        wasEmpty = record({TableChange::Kind::WidthSet, -1, column, {}, width});
    }
    notifyIf(wasEmpty);
}

int ItemTable::columnWidth(int column) const
{
    std::lock_guard lock(m_mutex);
    return validColumn(column) ? m_widths[column] : -1;
}

void ItemTable::moveCursorLocked(int row, int column)
{
    // Any row below 1, the header included, clears both row and column. The move is logged even
    // when nothing changed.
    if (row < 1) {
        row = -1;
        column = -1;
    }
    m_cursorRow = row;
    m_cursorColumn = column;
    record({TableChange::Kind::CursorMoved, row, column});
}

void ItemTable::deleteRow(int row)
{
    bool wasEmpty = false;
    {
        std::lock_guard lock(m_mutex);
        if (!validRow(row))
            return;
        // Taken before the erase. With rows 0..5 and the cursor on 5, deleting row 2 moves the
        // cursor to 4. With the cursor on 3 and row 1 deleted, it stays on 3, now the former row
        // 4. Deleting the only data row with the cursor on 1 gives 0, which clears it.
        const int lastRow = int(m_rows.size()) - 1;
        const quint64 id = m_rows[row]->id;
        m_rows.erase(m_rows.begin() + row);
        wasEmpty = record({TableChange::Kind::RowDeleted, row, -1, {}, 0, id});
        if (m_cursorRow >= 0) {
            // The cursor keeps its row number unless it stood on the last row.
            const int cursor = m_cursorRow == lastRow ? m_cursorRow - 1 : m_cursorRow;
            moveCursorLocked(cursor, m_cursorColumn);
        }
    }
    notifyIf(wasEmpty);
}

int ItemTable::deleteRowsWhere(int column, const std::function<bool(const QByteArray &)> &drop)
{
    // An invalid column returns 0 without taking the lock.
    if (!validColumn(column))
        return 0;
    // The texts are judged outside the lock, on a copy of the column, so that a long table
    // never holds up the window's reads; a text changed meanwhile is judged again.
    std::vector<std::pair<quint64, QByteArray>> texts;
    {
        std::lock_guard lock(m_mutex);
        texts.reserve(m_rows.size());
        // The header row is skipped; copied QByteArrays share their buffers, so the copy costs
        // little per row.
        for (std::size_t i = 1; i < m_rows.size(); ++i)
            texts.emplace_back(m_rows[i]->id, m_rows[i]->cells[column]);
    }
    std::unordered_map<quint64, QByteArray> judged;
    for (auto &[id, text] : texts) {
        // drop is called again, under the lock, for texts that changed meanwhile, so it must not
        // call back into the table.
        if (drop(text))
            judged.emplace(id, std::move(text));
    }
    // Nothing accepted means no second lock and no change logged.
    if (judged.empty())
        return 0;
    bool wasEmpty = false;
    int count = 0;
    {
        std::lock_guard lock(m_mutex);
        count = deleteJudgedLocked(column, judged, drop, wasEmpty);
    }
    notifyIf(wasEmpty);
    return count;
}

int ItemTable::deleteJudgedLocked(int column, const std::unordered_map<quint64, QByteArray> &judged,
                                  const std::function<bool(const QByteArray &)> &drop, bool &wasEmpty)
{
    std::vector<int> gone;
    int cursor = m_cursorRow;
    int lastRow = int(m_rows.size()) - 1;
    // Walks bottom up, as successive deleteRow() calls would. For example, with rows 0..4 and the
    // cursor on 4, dropping rows 4 and 3 moves the cursor to 3, then to 2.
    for (int row = lastRow; row >= 1; --row) {
        const auto found = judged.find(m_rows[row]->id);
        if (found == judged.end())
            continue;
        const QByteArray &text = m_rows[row]->cells[column];
        // A cell still sharing the judged buffer is unchanged and goes without asking again. Rows
        // inserted meanwhile have identities not in `judged` and stay.
        if (!text.isSharedWith(found->second) && !drop(text))
            continue;
        gone.push_back(row);
        // As deleteRow: the cursor keeps its row number unless it stood on the last row.
        if (cursor >= 0 && cursor == lastRow)
            --cursor;
        --lastRow;
    }
    if (gone.empty())
        return 0;
    // Collected bottom up, reversed to the ascending order TableChange::rows promises.
    std::reverse(gone.begin(), gone.end());
    TableChange change(TableChange::Kind::RowsDeleted);
    if (!m_readers.empty()) {
        change.rowIds.reserve(gone.size());
        for (const int row : gone)
            change.rowIds.push_back(m_rows[row]->id);
    }
    std::size_t next = 0;
    std::size_t kept = 0;
    // One compaction pass moves the kept rows down instead of erasing row by row.
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (next < gone.size() && int(row) == gone[next])
            ++next;
        else
            m_rows[kept++] = std::move(m_rows[row]);
    }
    m_rows.resize(kept);
    const int count = int(gone.size());
    change.rows = std::move(gone);
    wasEmpty = record(std::move(change));
    // CursorMoved is logged after RowsDeleted, so readers replay the deletion first.
    if (m_cursorRow >= 0)
        moveCursorLocked(cursor, m_cursorColumn);
    return count;
}

quint64 ItemTable::insertRow(const QByteArray &text, int position)
{
    bool wasEmpty = false;
    quint64 id = 0;
    {
        std::lock_guard lock(m_mutex);
        const int count = int(m_rows.size());
        // A position outside 1..count-1 appends, so nothing goes above the header. With 4 rows, a
        // position of 0, 4 or 9 all give 4.
        const int at = (position >= 1 && position < count) ? position : count;
        auto row = makeRow();
        row->cells[Column::StartTime] = text;
        m_textWritten += text.size();
        id = row->id;
        m_rows.insert(m_rows.begin() + at, std::move(row));
        wasEmpty = record({TableChange::Kind::RowInserted, at, -1, text, 0, id});
    }
    notifyIf(wasEmpty);
    return id;
}

void ItemTable::resetTable()
{
    bool wasEmpty = false;
    {
        std::lock_guard lock(m_mutex);
        // Rows and their identities stay; only cells, widths, the byte counter and the cursor are
        // reset.
        for (auto &row : m_rows)
            row->cells = {};
        m_widths.fill(DefaultColumnWidth);
        m_textWritten = 0;
        m_cursorRow = -1;
        m_cursorColumn = -1;
        wasEmpty = record({TableChange::Kind::Reset});
    }
    notifyIf(wasEmpty);
}

void ItemTable::writeHeader()
{
    bool wasEmpty = false;
    {
        std::lock_guard lock(m_mutex);
        // Each width and title is logged as its own change, so readers see them one by one.
        for (int column = 0; column < ColumnCount; ++column) {
            setColumnWidthLocked(column, columnSettings()[column].width);
            wasEmpty |= record({TableChange::Kind::WidthSet, -1, column, {}, columnSettings()[column].width});
            setCellLocked(0, column, columnTitles()[column]);
            wasEmpty |=
                record({TableChange::Kind::CellSet, 0, column, columnTitles()[column], 0, m_rows[0]->id});
        }
    }
    notifyIf(wasEmpty);
}

qsizetype ItemTable::textBytesWritten() const
{
    std::lock_guard lock(m_mutex);
    return m_textWritten;
}

quint64 ItemTable::rowId(int row) const
{
    std::lock_guard lock(m_mutex);
    return validRow(row) ? m_rows[row]->id : 0;
}

int ItemTable::rowOf(quint64 rowId) const
{
    std::lock_guard lock(m_mutex);
    // The sorted search from row 0 is tried first. If it misses, indexOfId() scans down from the
    // last row.
    const int row = sortedIndexOfId(rowId, 0);
    return row >= 0 ? row : indexOfId(rowId, int(m_rows.size()) - 1);
}

// Rows stand in the order they were made unless one was inserted above others: a search from
// row `from` on, in steps that double, then halve, finds most rows at once, and rows near each
// other in few steps. -1 when it does not.
int ItemTable::sortedIndexOfId(quint64 id, std::size_t from) const
{
    const std::size_t count = m_rows.size();
    std::size_t step = 1;
    // With identities 1..10 in rows 0..9, looking for 6 from row 0: step grows 1, 2, 4, 8 and
    // stops at row 8. The binary search then runs over rows 4 to 8 and finds row 5.
    while (from + step < count && m_rows[from + step]->id < id)
        step *= 2;
    std::size_t low = from + step / 2;
    std::size_t high = std::min(from + step + 1, count);
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (m_rows[middle]->id < id)
            low = middle + 1;
        else
            high = middle;
    }
    // If rows are out of order, the searched range may skip a row that holds the identity, and -1
    // is returned; callers fall back to a scan.
    return low < count && m_rows[low]->id == id ? int(low) : -1;
}

// The data rows of the given identities, ascending.
std::vector<int> ItemTable::rowsOfIdsLocked(std::vector<quint64> ids) const
{
    // Sorted, so each search can start from the row the previous one found.
    std::sort(ids.begin(), ids.end());
    std::vector<int> rows;
    std::unordered_set<quint64> missing;
    std::size_t from = 0;
    for (const quint64 id : ids) {
        const int row = sortedIndexOfId(id, from);
        // Only data rows count; the header's identity goes to `missing` and is never found by the
        // scan from row 1.
        if (row >= 1) {
            rows.push_back(row);
            from = std::size_t(row);
        } else {
            missing.insert(id);
        }
    }
    // One pass over the table for all the rows the search missed.
    for (std::size_t i = 1; i < m_rows.size() && !missing.empty(); ++i) {
        if (missing.erase(m_rows[i]->id))
            rows.push_back(int(i));
    }
    // Rows found by the scan are appended out of order, and a repeated identity yields its row
    // twice, hence sorting and removing duplicates.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int ItemTable::indexOfId(quint64 id, int hint) const
{
    const int count = int(m_rows.size());
    // The grid lags behind the table: a row it shows at `hint` has at most moved up since.
    for (int i = std::min(hint, count - 1); i >= 0; --i) {
        if (m_rows[i]->id == id)
            return i;
    }
    for (int i = std::max(hint + 1, 0); i < count; ++i) {
        if (m_rows[i]->id == id)
            return i;
    }
    return -1;
}

void ItemTable::userSetCell(quint64 rowId, int rowHint, int column, const QByteArray &text)
{
    setCellOfRow(rowId, rowHint, column, text);
}

void ItemTable::setCellOfRow(quint64 rowId, int rowHint, int column, const QByteArray &text)
{
    bool wasEmpty = false;
    {
        std::lock_guard lock(m_mutex);
        const int row = indexOfId(rowId, rowHint);
        // The header row, column 0 and rows that have gone are refused silently.
        if (row < 1 || column < 1 || column >= ColumnCount)
            return;
        setCellLocked(row, column, text);
        wasEmpty = record({TableChange::Kind::CellSet, row, column, text, 0, m_rows[row]->id});
    }
    notifyIf(wasEmpty);
}

void ItemTable::userMoveCursor(quint64 rowId, int rowHint, int column)
{
    std::lock_guard lock(m_mutex);
    const int row = indexOfId(rowId, rowHint);
    if (row < 1 || column < 1 || column >= ColumnCount)
        return;
    // The grid already shows this move; it is not logged back to it.
    m_cursorRow = row;
    m_cursorColumn = column;
}

std::vector<ItemTable::Cells> ItemTable::snapshot() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Cells> copy;
    copy.reserve(m_rows.size());
    // Each copied row shares its cells' buffers with the table.
    for (const auto &row : m_rows)
        copy.push_back(row->cells);
    return copy;
}

void ItemTable::setCellsByKey(int keyColumn, int column, const QHash<QByteArray, QByteArray> &texts)
{
    bool wasEmpty = false;
    {
        std::lock_guard lock(m_mutex);
        if (!validColumn(keyColumn) || !validColumn(column))
            return;
        for (std::size_t i = 1; i < m_rows.size(); ++i) {
            const auto found = texts.constFind(m_rows[i]->cells[keyColumn]);
            // Cells already holding the text are skipped, so they are neither written nor logged.
            if (found == texts.cend() || m_rows[i]->cells[column] == *found)
                continue;
            setCellLocked(int(i), column, *found);
            wasEmpty |= record({TableChange::Kind::CellSet, int(i), column, *found, 0, m_rows[i]->id});
        }
    }
    notifyIf(wasEmpty);
}

ItemTable::ChangeReader ItemTable::openReaderLocked(std::function<void()> notify)
{
    // Changes logged before this reader came belong to the others only.
    sealLocked();
    // `next` points past the batch just sealed, so this reader takes only later changes.
    m_readers.push_back({++m_lastReader, m_firstBatch + m_batches.size(), std::move(notify)});
    return m_lastReader;
}

void ItemTable::closeChangeReader(ChangeReader reader)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_readers, [reader](const Reader &r) { return r.id == reader; });
    // With no reader left, pending changes are dropped, and sealLocked() below releases every
    // batch.
    if (m_readers.empty())
        m_changes.clear();
    sealLocked();
}

// Closes the changes logged so far into a batch, and lets go of the batches every reader took.
void ItemTable::sealLocked()
{
    // The pending changes are moved out, leaving m_changes empty for the next batch.
    if (!m_changes.empty())
        m_batches.push_back(std::make_shared<const std::vector<TableChange>>(std::exchange(m_changes, {})));
    // The lowest `next` among readers bounds what may go; batches below it are popped and
    // m_firstBatch moves on.
    quint64 taken = m_firstBatch + m_batches.size();
    for (const Reader &reader : m_readers)
        taken = std::min(taken, reader.next);
    for (; m_firstBatch < taken; ++m_firstBatch)
        m_batches.pop_front();
}

ItemTable::ChangeBatches ItemTable::takeChanges(ChangeReader reader)
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_readers.begin(), m_readers.end(),
                                    [reader](const Reader &r) { return r.id == reader; });
    if (found == m_readers.end())
        return {};
    sealLocked();
    const quint64 end = m_firstBatch + m_batches.size();
    // The reader gets shared copies, so the batches outlive their removal from m_batches.
    ChangeBatches taken(m_batches.begin() + qsizetype(found->next - m_firstBatch), m_batches.end());
    found->next = end;
    found->notified = found->toNotify = false;
    // A second seal drops batches this reader was the last to need.
    sealLocked();
    return taken;
}

void ItemTable::releaseBatch(ChangeBatch &&batch)
{
    // Only the last copy is worth a pool thread's time. Two readers letting go at the same
    // moment may both see another copy; the batch is then freed where it is, which is safe.
    if (batch.use_count() == 1)
        freeElsewhere(std::move(batch));
    else
        batch.reset();
}
