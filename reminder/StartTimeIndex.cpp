/*
 * Indexes table rows by the second of the day their start-time text names. m_secondOf is a dense
 * vector starting at row m_firstRow, holding each row's second or -1. m_rowsAt lists rows by
 * second but keeps stale entries after drops; they are counted in m_stale and removed lazily by
 * rowsAt or all at once by compact. m_rowCountAt holds exact live counts for firstStartAfter.
 * apply works through queued change batches within a budget of rows read, resuming at
 * m_pendingNext on the next call. restart rebuilds from a full read.
 */
#include "reminder/StartTimeIndex.h"

#include "reminder/StartTimeReader.h"

#include <algorithm>

std::vector<quint64> StartTimeIndex::apply(ItemTable::ChangeBatches changes, std::size_t budget)
{
    using Kind = TableChange::Kind;
    for (auto &batch : changes)
        m_pending.push_back(std::move(batch));
    std::vector<quint64> read;
    // The budget counts rows whose time was read, not changes: each change adds at most one, so
    // read never exceeds budget. Deletions cost nothing.
    while (!m_pending.empty() && read.size() < budget) {
        const std::vector<TableChange> &batch = *m_pending.front();
        const TableChange &change = batch[m_pendingNext];
        switch (change.kind) {
        case Kind::Reset:
            clear();
            ++m_resets;
            break;
        case Kind::RowsTruncated:
            // Row 0 is the header, which is also why a CellSet on row 0 is ignored below.
            if (change.row <= 1)
                clear(); // every data row went
            for (const quint64 row : change.rowIds)
                drop(row);
            break;
        case Kind::RowInserted:
            write(change.rowId, change.text);
            read.push_back(change.rowId);
            break;
        case Kind::CellSet:
            if (change.row >= 1 && change.column == Column::StartTime) {
                write(change.rowId, change.text);
                read.push_back(change.rowId);
            }
            break;
        case Kind::RowDeleted:
            drop(change.rowId);
            break;
        case Kind::RowsDeleted:
            for (const quint64 row : change.rowIds)
                drop(row);
            break;
        case Kind::WidthSet:
        case Kind::CursorMoved:
            break;
        }
        // A batch is let go as soon as it is read, a slice of the log at a time.
        if (++m_pendingNext == batch.size()) {
            ItemTable::releaseBatch(std::move(m_pending.front()));
            m_pending.pop_front();
            m_pendingNext = 0;
        }
    }
    compact();
    return read;
}

void StartTimeIndex::restart(const std::vector<std::pair<quint64, QByteArray>> &rows)
{
    // A full read supersedes any queued changes.
    m_pending.clear();
    m_pendingNext = 0;
    clear();
    for (const auto &[row, time] : rows)
        write(row, time);
    compact();
}

void StartTimeIndex::clear()
{
    m_secondOf.clear();
    m_firstRow = 0;
    m_live = 0;
    m_rowsAt.clear();
    m_stale = 0;
    m_rowCountAt.clear();
}

void StartTimeIndex::write(quint64 row, const QByteArray &time)
{
    // Dropping first keeps m_live and m_rowCountAt from counting a rewritten row twice.
    drop(row);
    const std::optional<int> second = StartTimeReader::secondOfDay(time);
    if (!second)
        return;
    if (m_secondOf.empty())
        m_firstRow = row;
    // Example: the first row written is 10, then row 7 arrives. Three -1 slots go in front,
    // m_firstRow becomes 7, and row 10 sits at index 3.
    if (row < m_firstRow) {
        m_secondOf.insert(m_secondOf.begin(), m_firstRow - row, -1);
        m_firstRow = row;
    }
    if (row - m_firstRow >= m_secondOf.size())
        m_secondOf.resize(row - m_firstRow + 1, -1);
    m_secondOf[row - m_firstRow] = *second;
    ++m_live;
    m_rowsAt[*second].push_back(row);
    ++m_rowCountAt[*second];
}

void StartTimeIndex::drop(quint64 row)
{
    const std::optional<int> second = secondOf(row);
    if (!second)
        return;
    // The count must exist because secondOf found the row. Erasing it at zero keeps
    // firstStartAfter to seconds that still have live rows.
    if (const auto counted = m_rowCountAt.find(*second); --counted->second == 0)
        m_rowCountAt.erase(counted);
    // The row's entry in m_rowsAt stays behind and is counted as stale.
    m_secondOf[row - m_firstRow] = -1;
    --m_live;
    ++m_stale;
}

// Stale entries never outnumber the live ones for long.
void StartTimeIndex::compact()
{
    // Example: with 500 live rows, a rebuild happens once 1525 entries are stale.
    if (m_stale <= m_live + 1024)
        return;
    m_rowsAt.clear();
    // The rebuilt lists come out in ascending row order without duplicates.
    for (std::size_t i = 0; i < m_secondOf.size(); ++i) {
        if (m_secondOf[i] >= 0)
            m_rowsAt[m_secondOf[i]].push_back(m_firstRow + i);
    }
    m_stale = 0;
}

std::vector<quint64> StartTimeIndex::rowsAt(int second)
{
    const auto found = m_rowsAt.find(second);
    if (found == m_rowsAt.end())
        return {};
    std::vector<quint64> &rows = found->second;
    const std::size_t listed = rows.size();
    // A row written back to an earlier time may be listed twice.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [&](quint64 row) { return secondOf(row) != second; });
    // m_stale drops by the entries removed. The clamp keeps the unsigned count from wrapping,
    // since a duplicate removed here may not have been counted as stale.
    m_stale -= std::min(m_stale, listed - rows.size());
    if (rows.empty()) {
        m_rowsAt.erase(found);
        return {};
    }
    return rows;
}

std::optional<int> StartTimeIndex::secondOf(quint64 row) const
{
    // Testing row < m_firstRow first keeps the unsigned subtraction from wrapping.
    if (row < m_firstRow || row - m_firstRow >= m_secondOf.size() || m_secondOf[row - m_firstRow] < 0)
        return std::nullopt;
    return m_secondOf[row - m_firstRow];
}

std::optional<StartTimeIndex::Start> StartTimeIndex::firstStartAfter(int second) const
{
    // Strictly after `second`; the result gives that second and its live row count.
    const auto next = m_rowCountAt.upper_bound(second);
    if (next == m_rowCountAt.end())
        return std::nullopt;
    return Start{next->first, next->second};
}
