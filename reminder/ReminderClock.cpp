#include "reminder/ReminderClock.h"

#include "reminder/StartTimeReader.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

// Times read in one tick: a collection that writes rows faster than this has the rest read in
// the next ticks, and a row read late whose alert second has passed catches up then.
constexpr std::size_t ReadPerTick = 10000;

} // namespace

ReminderClock::ReminderClock(ItemTable &table, const Clock &clock) : m_table(table), m_clock(&clock) {}

ReminderClock::~ReminderClock()
{
    if (m_reader)
        m_table.closeChangeReader(*m_reader);
}

// The first tick reads every row's time; later ticks read the times written since.
std::vector<quint64> ReminderClock::readTimes()
{
    if (m_reader) {
        ItemTable::ChangeBatches changes = m_table.takeChanges(*m_reader);
        noteListedRows(changes);
        return m_index.apply(std::move(changes), ReadPerTick);
    }
    std::vector<std::pair<quint64, QByteArray>> rows;
    bool header = true;
    m_reader = m_table.openChangeReader({}, [&](quint64 id, const ItemTable::Cells &cells) {
        if (std::exchange(header, false))
            return;
        rows.emplace_back(id, cells[Column::StartTime]);
        // Rows written since the addresses were chosen, before the changes were read.
        if (listed(cells[Column::ItemUrl]))
            m_listedRows[cells[Column::ItemUrl]].push_back(id);
    });
    m_index.restart(rows);
    return {};
}

ReminderClock::Tick ReminderClock::tick(bool reminderChecked)
{
    const QDateTime now = m_clock->now();
    Tick result{now, {}, {}, {}, 0};
    // Read on every tick, so that the rows collected while the box is off are known when it
    // is turned on, and are not taken for rows just collected.
    // The rows there before the first tick were not collected after their alert second: they
    // are read at once and none is taken for new.
    std::vector<quint64> written = readTimes();
    std::vector<quint64> justChosen = std::exchange(m_justChosen, {});
    result.collection = m_index.resets();
    const StartTimeReader reader(now);
    // The seconds since the last tick, this one's included; none for a second tick in the same
    // second. A clock set back starts over at its new second.
    const qint64 nowSeconds = reader.nowSeconds();
    const qint64 first = m_lastSecond && *m_lastSecond <= nowSeconds ? *m_lastSecond + 1 : nowSeconds;
    m_lastSecond = nowSeconds;
    if (!reminderChecked && m_chosen.isEmpty() && m_opening.isEmpty())
        return result;
    m_alerted.erase(m_alerted.begin(), m_alerted.upper_bound(nowSeconds));
    for (auto *told : {&m_startTold, &m_opened})
        told->erase(told->begin(), told->lower_bound(std::min(first, nowSeconds - CatchUpSeconds)));
    startsSince(first, nowSeconds, result);

    std::vector<quint64> due = alertRows(first, reader);
    std::vector<quint64> late;
    std::vector<quint64> unfinished = std::exchange(m_unfinished, {});
    for (std::vector<quint64> *rows : {&written, &unfinished, &justChosen}) {
        for (const quint64 row : *rows) {
            const std::optional<int> second = m_index.secondOf(row);
            const qint64 ahead = second ? reader.todayAt(*second) - nowSeconds : 0;
            if (ahead <= 0 || ahead > AlertSeconds || !reader.existsToday(*second))
                continue;
            // In its alert second, after this second's first tick; or after its alert second.
            due.push_back(row);
            if (ahead < AlertSeconds)
                late.push_back(row); // its alert second passed before it was in the table
        }
    }
    std::sort(late.begin(), late.end());
    std::sort(written.begin(), written.end());
    std::sort(due.begin(), due.end());
    due.erase(std::unique(due.begin(), due.end()), due.end());
    collect(due, reader.todayAt(0), reminderChecked ? nullptr : &m_chosen, written, m_alerted, result.alerts);
    for (Offer &offer : result.alerts)
        offer.caughtUp = std::binary_search(late.begin(), late.end(), offer.rowId);
    return result;
}

namespace {

// Whether the local clock has this wall-clock second (a daylight-saving change skips some).
bool exists(qint64 wallSecond)
{
    const int second = int(wallSecond % 86400);
    return QDateTime(QDate::fromJulianDay(wallSecond / 86400),
                     QTime(second / 3600, second / 60 % 60, second % 60))
        .isValid();
}

} // namespace

// The rows of today that start five minutes after one of the seconds handled, and have not
// started by now.
std::vector<quint64> ReminderClock::alertRows(qint64 first, const StartTimeReader &reader)
{
    std::vector<quint64> rows;
    const qint64 from = std::max(first + AlertSeconds, reader.nowSeconds() + 1);
    // Every time text names a moment of today: tomorrow's offers are not looked at.
    const qint64 to = std::min(reader.nowSeconds() + AlertSeconds, reader.todayAt(86400) - 1);
    for (qint64 second = from; second <= to; ++second) {
        if (!reader.existsToday(int(second - reader.todayAt(0))))
            continue;
        const std::vector<quint64> at = m_index.rowsAt(int(second - reader.todayAt(0)));
        rows.insert(rows.end(), at.begin(), at.end());
    }
    return rows;
}

// The chosen and the opening offers that start in one of the seconds handled, those long past
// left out.
void ReminderClock::startsSince(qint64 first, qint64 now, Tick &result)
{
    for (qint64 second = std::max(first, now - CatchUpSeconds); second <= now; ++second) {
        if ((m_chosen.isEmpty() && m_opening.isEmpty()) || !exists(second))
            continue;
        const qint64 midnight = second - second % 86400;
        const std::vector<quint64> rows = m_index.rowsAt(int(second - midnight));
        if (!m_chosen.isEmpty())
            collect(rows, midnight, &m_chosen, {}, m_startTold, result.starts);
        if (!m_opening.isEmpty())
            collect(rows, midnight, &m_opening, {}, m_opened, result.opens);
    }
}

// The offers of `rows` not told of yet, each told once in `told` by its start on the day that
// begins at `midnight`: every offer, or only those whose address is `only`.
void ReminderClock::collect(const std::vector<quint64> &rows, qint64 midnight, const QSet<QByteArray> *only,
                            const std::vector<quint64> &written, std::map<qint64, QSet<std::size_t>> &told,
                            std::vector<Offer> &offers)
{
    if (rows.empty())
        return;
    offers.reserve(offers.size() + rows.size());
    qint64 moment = 0;
    QSet<std::size_t> *toldThen = nullptr;
    m_table.visitRowsWithIds(rows, [&](quint64 row, const ItemTable::Cells &cells) {
        const std::optional<int> second = m_index.secondOf(row);
        if (!second)
            return;
        // A collection writes a row's time first and its other cells just after: a row read in
        // between is looked at again at the next tick.
        if (cells[Column::Name].isEmpty() && cells[Column::ItemUrl].isEmpty() &&
            std::binary_search(written.begin(), written.end(), row)) {
            m_unfinished.push_back(row);
            return;
        }
        if (only && !only->contains(cells[Column::ItemUrl]))
            return;
        if (!toldThen || midnight + *second != moment) {
            moment = midnight + *second;
            toldThen = &told[moment];
            toldThen->reserve(toldThen->size() + qsizetype(rows.size()));
        }
        const std::size_t offer = qHash(cells[Column::ItemUrl], qHash(cells[Column::Name], 0x5eed));
        if (toldThen->contains(offer))
            return;
        toldThen->insert(offer);
        offers.push_back({row, cells[Column::StartTime], cells[Column::Name], cells[Column::Price],
                          cells[Column::ItemUrl]});
    });
}

namespace {

QSet<QByteArray> addedTo(const QSet<QByteArray> &before, const QSet<QByteArray> &after)
{
    QSet<QByteArray> added;
    for (const QByteArray &address : after) {
        if (!before.contains(address))
            added.insert(address);
    }
    return added;
}

} // namespace

void ReminderClock::setChosen(QSet<QByteArray> addresses)
{
    // The rows of offers chosen now are looked at by the next tick, which alerts them when
    // their alert second has passed and they have not started.
    const QSet<QByteArray> added = addedTo(m_chosen, addresses);
    m_chosen = std::move(addresses);
    const std::vector<quint64> rows = findListedRows(added);
    m_justChosen.insert(m_justChosen.end(), rows.begin(), rows.end());
}

// Set at every tick: compared, not copied.
void ReminderClock::setOpening(const QSet<QByteArray> &addresses)
{
    if (addresses == m_opening)
        return;
    const QSet<QByteArray> added = addedTo(m_opening, addresses);
    m_opening = addresses;
    findListedRows(added);
}

bool ReminderClock::listed(const QByteArray &address) const
{
    return m_chosen.contains(address) || m_opening.contains(address);
}

// The rows of the table that hold one of `addresses`, each kept as a row of its address.
std::vector<quint64> ReminderClock::findListedRows(const QSet<QByteArray> &addresses)
{
    std::vector<quint64> rows;
    if (addresses.isEmpty())
        return rows;
    m_table.visitRows([&](quint64 row, const ItemTable::Cells &cells) {
        if (addresses.contains(cells[Column::ItemUrl])) {
            rows.push_back(row);
            m_listedRows[cells[Column::ItemUrl]].push_back(row);
        }
    });
    return rows;
}

// Keeps the rows the changes give a chosen or opening address.
void ReminderClock::noteListedRows(const ItemTable::ChangeBatches &changes)
{
    if (m_chosen.isEmpty() && m_opening.isEmpty())
        return;
    for (const ItemTable::ChangeBatch &batch : changes) {
        for (const TableChange &change : *batch) {
            if (change.kind == TableChange::Kind::Reset)
                m_listedRows.clear();
            else if (change.kind == TableChange::Kind::CellSet && change.column == Column::ItemUrl &&
                     listed(change.text))
                m_listedRows[change.text].push_back(change.rowId);
        }
    }
}

QHash<QByteArray, QByteArrayList> ReminderClock::listedTimes()
{
    QHash<QByteArray, QByteArrayList> times;
    if (m_listedRows.isEmpty())
        return times;
    std::vector<quint64> rows;
    for (const std::vector<quint64> &kept : std::as_const(m_listedRows))
        rows.insert(rows.end(), kept.begin(), kept.end());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // The rows gone, or holding another address now, are let go.
    m_listedRows.clear();
    m_table.visitRowsWithIds(rows, [&](quint64 row, const ItemTable::Cells &cells) {
        const QByteArray &address = cells[Column::ItemUrl];
        if (!listed(address))
            return;
        m_listedRows[address].push_back(row);
        times[address].append(cells[Column::StartTime]);
    });
    return times;
}

std::optional<NextStart> ReminderClock::nextStart(const QDateTime &now)
{
    const StartTimeReader reader(now);
    int after = int(reader.nowSeconds() - reader.todayAt(0));
    // A second the clock skips today (a daylight-saving change) never comes.
    while (const std::optional<StartTimeIndex::Start> next = m_index.firstStartAfter(after)) {
        if (reader.existsToday(next->second))
            return NextStart{QDateTime(now.date(), QTime::fromMSecsSinceStartOfDay(next->second * 1000)),
                             reader.todayAt(next->second) - reader.nowSeconds(), next->rows,
                             chosenRowsAt(next->second)};
        after = next->second;
    }
    return std::nullopt;
}

// Reads only the rows of that second, and none while nothing is chosen: it runs every second
// while the window is hidden.
int ReminderClock::chosenRowsAt(int second)
{
    if (m_chosen.isEmpty())
        return 0;
    int chosen = 0;
    m_table.visitRowsWithIds(m_index.rowsAt(second), [&](quint64, const ItemTable::Cells &cells) {
        chosen += m_chosen.contains(cells[Column::ItemUrl]);
    });
    return chosen;
}
