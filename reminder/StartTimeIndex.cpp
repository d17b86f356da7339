#include "reminder/StartTimeIndex.h"

#include "reminder/StartTimeReader.h"

#include <algorithm>

std::vector<quint64> StartTimeIndex::apply(TimeChanges changes)
{
    if (changes.cleared) {
        m_secondOf.clear();
        m_rowsAt.clear();
        m_stale = 0;
    }
    std::vector<quint64> written;
    written.reserve(changes.written.size());
    for (const auto &[row, text] : changes.written) {
        drop(row);
        written.push_back(row);
        if (const std::optional<int> second = StartTimeReader::secondOfDay(text)) {
            m_secondOf.emplace(row, *second);
            m_rowsAt[*second].push_back(row);
        }
    }
    for (const quint64 row : changes.removed)
        drop(row);
    // Stale entries never outnumber the live ones for long.
    if (m_stale > m_secondOf.size() + 1024) {
        m_rowsAt.clear();
        for (const auto &[row, second] : m_secondOf)
            m_rowsAt[second].push_back(row);
        m_stale = 0;
    }
    return written;
}

void StartTimeIndex::drop(quint64 row)
{
    if (m_secondOf.erase(row))
        ++m_stale;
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
    const auto found = m_secondOf.find(row);
    return found == m_secondOf.end() ? std::nullopt : std::optional<int>(found->second);
}
