#include "reminder/StartTimeIndex.h"

#include "reminder/StartTimeReader.h"

#include <algorithm>

TimeChanges StartTimeIndex::timeChanges(const ItemTable::ChangeBatches &batches)
{
    using Kind = TableChange::Kind;
    TimeChanges times;
    for (const auto &batch : batches) {
        for (const TableChange &change : *batch) {
            switch (change.kind) {
            case Kind::Reset:
                times = {true, {}, {}};
                break;
            case Kind::RowsTruncated:
                if (change.row <= 1)
                    times = {true, {}, {}};
                else
                    times.removed.insert(times.removed.end(), change.rowIds.begin(), change.rowIds.end());
                break;
            case Kind::RowInserted:
                times.written.emplace_back(change.rowId, change.text);
                break;
            case Kind::CellSet:
                if (change.row >= 1 && change.column == 0)
                    times.written.emplace_back(change.rowId, change.text);
                break;
            case Kind::RowDeleted:
                times.removed.push_back(change.rowId);
                break;
            case Kind::RowsDeleted:
                times.removed.insert(times.removed.end(), change.rowIds.begin(), change.rowIds.end());
                break;
            case Kind::WidthSet:
            case Kind::CursorMoved:
                break;
            }
        }
    }
    return times;
}

std::vector<quint64> StartTimeIndex::apply(TimeChanges changes, std::size_t budget)
{
    if (changes.cleared)
        clear();
    if (!changes.written.empty() || !changes.removed.empty())
        m_pending.push_back(std::move(changes));
    std::vector<quint64> read;
    while (!m_pending.empty()) {
        TimeChanges &batch = m_pending.front();
        for (; m_pendingRead < batch.written.size() && read.size() < budget; ++m_pendingRead) {
            const auto &[row, time] = batch.written[m_pendingRead];
            write(row, time);
            read.push_back(row);
        }
        if (m_pendingRead < batch.written.size())
            break;
        for (const quint64 row : batch.removed)
            drop(row);
        m_pending.pop_front();
        m_pendingRead = 0;
    }
    compact();
    return read;
}

void StartTimeIndex::clear()
{
    m_pending.clear();
    m_pendingRead = 0;
    m_secondOf.clear();
    m_firstRow = 0;
    m_live = 0;
    m_rowsAt.clear();
    m_stale = 0;
}

void StartTimeIndex::write(quint64 row, const QByteArray &time)
{
    drop(row);
    const std::optional<int> second = StartTimeReader::secondOfDay(time);
    if (!second)
        return;
    if (m_secondOf.empty())
        m_firstRow = row;
    if (row < m_firstRow) {
        m_secondOf.insert(m_secondOf.begin(), m_firstRow - row, -1);
        m_firstRow = row;
    }
    if (row - m_firstRow >= m_secondOf.size())
        m_secondOf.resize(row - m_firstRow + 1, -1);
    m_secondOf[row - m_firstRow] = *second;
    ++m_live;
    m_rowsAt[*second].push_back(row);
}

void StartTimeIndex::drop(quint64 row)
{
    if (!secondOf(row))
        return;
    m_secondOf[row - m_firstRow] = -1;
    --m_live;
    ++m_stale;
}

// Stale entries never outnumber the live ones for long.
void StartTimeIndex::compact()
{
    if (m_stale <= m_live + 1024)
        return;
    m_rowsAt.clear();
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
    m_stale -= std::min(m_stale, listed - rows.size());
    if (rows.empty()) {
        m_rowsAt.erase(found);
        return {};
    }
    return rows;
}

std::optional<int> StartTimeIndex::secondOf(quint64 row) const
{
    if (row < m_firstRow || row - m_firstRow >= m_secondOf.size() || m_secondOf[row - m_firstRow] < 0)
        return std::nullopt;
    return m_secondOf[row - m_firstRow];
}
