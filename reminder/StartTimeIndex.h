#pragma once

#include "core/ItemTable.h"

#include <QtGlobal>

#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

// The second of the day at which each row's offer starts, read once when the row's time is
// written, so that a tick finds the rows that alert without reading every row of the table.
// Rows whose time is no valid time are not kept.
class StartTimeIndex
{
public:
    static constexpr std::size_t Unlimited = std::numeric_limits<std::size_t>::max();

    // Takes in the table's changes, reading at most `budget` written times now and keeping the
    // rest, in order, for the next calls. Gives the rows whose time was read: such a row may
    // have missed its alert.
    std::vector<quint64> apply(ItemTable::ChangeBatches changes, std::size_t budget = Unlimited);
    // Starts over with these rows, as identity and time.
    void restart(const std::vector<std::pair<quint64, QByteArray>> &rows);
    // The rows whose offer starts at `second` of the day.
    std::vector<quint64> rowsAt(int second);
    std::optional<int> secondOf(quint64 row) const;
    // The first second of the day after `second` at which rows start, and how many rows start then.
    struct Start
    {
        int second;
        int rows;
    };
    std::optional<Start> firstStartAfter(int second) const;
    // How often the table was emptied (a collection starts so) in the changes taken in.
    quint64 resets() const { return m_resets; }

private:
    void write(quint64 row, const QByteArray &time);
    void drop(quint64 row);
    void compact();
    void clear();

    // Changes not yet taken in, in order; those of the first batch from m_pendingNext on.
    std::deque<ItemTable::ChangeBatch> m_pending;
    std::size_t m_pendingNext = 0;
    // The second of each row by its identity, -1 for none: identities are handed out in
    // order, so those of one table's rows lie close together from the first one kept.
    std::vector<qint32> m_secondOf;
    quint64 m_firstRow = 0; // the identity of m_secondOf[0]
    std::size_t m_live = 0;
    // Rows by second; a row whose time changed or that went stays listed until its second is
    // looked up or the lists are rebuilt.
    std::unordered_map<int, std::vector<quint64>> m_rowsAt;
    std::size_t m_stale = 0;
    std::map<int, int> m_rowCountAt; // the rows kept, counted by second
    quint64 m_resets = 0;
};
