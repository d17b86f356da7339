#pragma once

#include "core/ItemTable.h"

#include <QtGlobal>

#include <optional>
#include <unordered_map>
#include <vector>

// The second of the day at which each row's offer starts, read once when the row's time is
// written, so that a tick finds the rows that alert without reading every row of the table.
// Rows whose time is no valid time are not kept.
class StartTimeIndex
{
public:
    // Takes in the table's changes; gives the rows written, for a newly written row may have
    // missed its alert.
    std::vector<quint64> apply(TimeChanges changes);
    // The rows whose offer starts at `second` of the day.
    std::vector<quint64> rowsAt(int second);
    std::optional<int> secondOf(quint64 row) const;

private:
    void drop(quint64 row);

    std::unordered_map<quint64, int> m_secondOf;
    // Rows by second; a row whose time changed or that went stays listed until its second is
    // looked up or the lists are rebuilt.
    std::unordered_map<int, std::vector<quint64>> m_rowsAt;
    std::size_t m_stale = 0;
};
