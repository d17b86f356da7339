#include "ui/AlertController.h"

#include "core/Gbk.h"
#include "reminder/ReminderClock.h"
#include "shopperlist/ShopperList.h"
#include "ui/AlertCenter.h"
#include "ui/BrowserOpener.h"
#include "ui/ReminderText.h"
#include "ui/ShopperListController.h"
#include "ui/TrayControl.h"

#include <QWidget>

#include <algorithm>

namespace {

// A balloon shows a name's first few dozen characters: a name of any length is cut first.
constexpr qsizetype ShownNameBytes = 160;

QByteArrayList field(const std::vector<ReminderClock::Offer> &offers,
                     QByteArray ReminderClock::Offer::*member)
{
    QByteArrayList texts;
    for (const ReminderClock::Offer &offer : offers)
        texts.append(offer.*member);
    return texts;
}

// Whether the offer at `address` is told now for `start`: once for each start.
bool firstTelling(QHash<QByteArray, qint64> &told, const QByteArray &address, qint64 start)
{
    const auto it = told.constFind(address);
    if (it != told.cend() && *it == start)
        return false;
    told.insert(address, start);
    return true;
}

// Whether the table holds an offer at a start, by the time texts of its rows.
bool heldByTable(const QByteArrayList &times, const QDateTime &now)
{
    return std::any_of(times.cbegin(), times.cend(), [&now](const QByteArray &time) {
        return ShopperListController::startOf(time, now).has_value();
    });
}

} // namespace

AlertController::AlertController(ReminderClock &reminder, AlertCenter *alerts, const ShopperList &list,
                                 TrayControl *tray, QWidget *window)
    : QObject(window), m_reminder(reminder), m_alerts(alerts), m_list(list), m_tray(tray), m_window(window)
{
}

void AlertController::tick(bool reminderOn)
{
    m_reminder.setOpening(m_list.openingAddresses());
    ReminderClock::Tick tick = m_reminder.tick(reminderOn);
    tellListed(tick);
    emit clockTextChanged(ReminderText::clock(tick.now));
    if (m_tray && !m_window->isVisible())
        m_tray->showNextStart(nextStart(tick.now));
    // The pages first: the shopper wants to be on them at 0 s.
    for (const ReminderClock::Offer &offer : tick.opens)
        openInBrowser(gbkToUnicode(offer.address));
    if (!tick.alerts.empty()) {
        m_alerts->remind(tick.alerts, tick.now, tick.collection);
        emit alerted(field(tick.alerts, &ReminderClock::Offer::time));
    }
    if (!tick.starts.empty()) {
        m_alerts->announceStart(tick.starts);
        emit startAnnounced(field(tick.starts, &ReminderClock::Offer::name));
    }
}

// Adds the list's offers due in this tick to the rows' and takes out the rows' offers the list
// told already.
void AlertController::tellListed(ReminderClock::Tick &tick)
{
    const qint64 now = tick.now.toSecsSinceEpoch();
    // Nothing is told later than this after its start.
    for (Told *told : {&m_alerted, &m_startTold, &m_opened})
        told->removeIf([now](Told::iterator it) { return it.value() < now - ReminderClock::CatchUpSeconds; });
    QSet<QByteArray> listed;
    const std::vector<Due> due = dueListed(tick, listed);
    dropToldRows(tick, listed);
    if (due.empty())
        return;
    const QHash<QByteArray, bool> held = heldAtListedStart(due, tick.now);
    for (const Due &one : due) {
        const ShopperList::Entry &entry = *one.entry;
        // A row at another start has moved the offer: the row is told at its start.
        if (held.value(entry.address, true) && firstTelling(*one.told, entry.address, entry.start))
            one.offers->push_back({0, entry.time, entry.name, entry.price, entry.address});
    }
}

// The list's offers due in the seconds since the last tick, as the reminder tells rows: the
// five-minute alert in its second, or at once for an offer chosen since the last tick within
// five minutes of its start, never once it has started; the start and the page in their second,
// or late within the catch-up. Fills `listed` with the addresses the list asks anything for.
std::vector<AlertController::Due> AlertController::dueListed(ReminderClock::Tick &tick,
                                                             QSet<QByteArray> &listed)
{
    const qint64 now = tick.now.toSecsSinceEpoch();
    // A clock set back starts over at its new second.
    const qint64 first = m_lastSecond && *m_lastSecond <= now ? *m_lastSecond + 1 : now;
    m_lastSecond = now;
    const qint64 startsFrom = std::max(first, now - ReminderClock::CatchUpSeconds);
    QSet<QByteArray> chosen;
    std::vector<Due> due;
    for (const ShopperList::Entry &entry : m_list.entries()) {
        if (entry.chosen || entry.opensAtStart)
            listed.insert(entry.address);
        if (entry.chosen)
            chosen.insert(entry.address);
        const qint64 alertSecond = entry.start - ReminderClock::AlertSeconds;
        if (entry.chosen && entry.start > now && alertSecond <= now &&
            (alertSecond >= first || !m_chosen.contains(entry.address)))
            due.push_back({&entry, &tick.alerts, &m_alerted});
        if (entry.start < startsFrom || entry.start > now)
            continue;
        if (entry.chosen)
            due.push_back({&entry, &tick.starts, &m_startTold});
        if (entry.opensAtStart)
            due.push_back({&entry, &tick.opens, &m_opened});
    }
    m_chosen = std::move(chosen);
    return due;
}

// The rows' offers of the list told already for their start, by the list or an earlier row, go.
void AlertController::dropToldRows(ReminderClock::Tick &tick, const QSet<QByteArray> &listed)
{
    const std::pair<std::vector<ReminderClock::Offer> *, Told *> kinds[] = {
        {&tick.alerts, &m_alerted}, {&tick.starts, &m_startTold}, {&tick.opens, &m_opened}};
    for (const auto &[offers, told] : kinds) {
        std::erase_if(*offers, [&, told = told](const ReminderClock::Offer &offer) {
            if (!listed.contains(offer.address))
                return false;
            const std::optional<qint64> start = ShopperListController::startOf(offer.time, tick.now);
            return start && !firstTelling(*told, offer.address, *start);
        });
    }
}

// For each address of `due` that the table holds at a start: whether a row of it starts when its
// entry does. Reads only the rows of the list's offers.
QHash<QByteArray, bool> AlertController::heldAtListedStart(const std::vector<Due> &due, const QDateTime &now)
{
    const QHash<QByteArray, QByteArrayList> times = m_reminder.listedTimes();
    QHash<QByteArray, bool> held;
    for (const Due &one : due) {
        for (const QByteArray &time : times.value(one.entry->address)) {
            if (const std::optional<qint64> start = ShopperListController::startOf(time, now))
                held[one.entry->address] = held.value(one.entry->address) || *start == one.entry->start;
        }
    }
    return held;
}

// The table's next start of today, or the next of the list's chosen and 到点打开 offers of today
// that the table does not hold, whichever comes first; offers starting at the same moment count
// together. An offer the table holds counts at its row's start, as it alerts.
std::optional<NextStart> AlertController::nextStart(const QDateTime &now)
{
    std::optional<NextStart> next = m_reminder.nextStart(now);
    const QHash<QByteArray, QByteArrayList> held = m_reminder.listedTimes();
    const qint64 current = now.toSecsSinceEpoch();
    for (const ShopperList::Entry &entry : m_list.entries()) {
        if ((!entry.chosen && !entry.opensAtStart) || entry.start <= current ||
            heldByTable(held.value(entry.address), now))
            continue;
        const QDateTime start = QDateTime::fromSecsSinceEpoch(entry.start);
        if (start.date() != now.date())
            continue;
        if (!next || start < next->start)
            next = NextStart{start, entry.start - current, 0, 0};
        if (start == next->start) {
            ++next->offers;
            next->chosen += entry.chosen;
        }
    }
    return next;
}

// The reminder's sound, a balloon naming the offer and its stock, and a notification listing
// every offer of the round whose 查看 opens the first one's page.
void AlertController::restock(const std::vector<RestockWatch::Restock> &restocks)
{
    if (restocks.empty())
        return;
    QByteArrayList names;
    std::vector<ItemTable::Cells> offers;
    for (const RestockWatch::Restock &restock : restocks) {
        names << restock.cells[Column::Name];
        offers.push_back(restock.cells);
    }
    QString text = gbkToUnicode(GBK("补货：") + gbkPrefix(names.first(), ShownNameBytes)) +
                   QStringLiteral("（") + AlertCenter::stockText(offers.front()[Column::Stock]) +
                   QStringLiteral("）");
    if (names.size() > 1)
        text += QString::fromUtf8(" 等 %1 件").arg(names.size());
    m_alerts->ring(text);
    m_alerts->notify(AlertCenter::restockNotice(offers, restocks.front().rowId));
    emit restockAlerted(names);
}
