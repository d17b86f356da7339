#pragma once

#include "maintain/RestockWatch.h"
#include "reminder/ReminderClock.h"
#include "shopperlist/ShopperList.h"

#include <QByteArrayList>
#include <QHash>
#include <QObject>
#include <QSet>

#include <optional>
#include <vector>

class AlertCenter;
class TrayControl;
class QWidget;

// What the window makes of the reminder's ticks and the restock watch's rounds: the clock text,
// the alerts and start notices through AlertCenter, the tray's next start (of the table's rows and
// the list's chosen and 到点打开 offers) while the window is hidden, and the pages of the offers
// marked 到点打开 opened in the browser in their start second (by the same opener as 查看: web
// addresses only). The marks are read from the shopper's list at every tick, so a change made
// anywhere counts from the next one. Everything runs on the window thread.
//
// The list's chosen and 到点打开 offers are told at the start the list knows also while the table
// does not hold them (before the first 刷新, or when the last collection did not find them), by the
// reminder's rules for late ticks; where the table holds an offer at another start, the row's
// start counts. An offer is told once for each start, whether by its row or by the list.
class AlertController : public QObject
{
    Q_OBJECT

public:
    // `tray` may be null: then nothing names the next start.
    AlertController(ReminderClock &reminder, AlertCenter *alerts, const ShopperList &list, TrayControl *tray,
                    QWidget *window);

    // A tick of 时钟1; `reminderOn` is the state of 提醒选择框.
    void tick(bool reminderOn);
    // A round of the restock watch, with the offers that came back into stock (often none).
    void restock(const std::vector<RestockWatch::Restock> &restocks);

signals:
    // "系统时间：" and the date and time, at every tick.
    void clockTextChanged(const QByteArray &text);
    // Once for every tick in which offers alert, after the sound and the balloon: the time
    // texts of the alerting offers, in row order.
    void alerted(const QByteArrayList &startTimes);
    // Once for every tick in which chosen offers start, after the sound and the notification:
    // their names.
    void startAnnounced(const QByteArrayList &names);
    // Once for every round of the restock watch in which offers came back into stock, after the
    // sound, the balloon and the notification: their names.
    void restockAlerted(const QByteArrayList &names);

private:
    // The start each offer of the list was last told for, by item address.
    using Told = QHash<QByteArray, qint64>;
    struct Due
    {
        const ShopperList::Entry *entry;
        std::vector<ReminderClock::Offer> *offers;
        Told *told;
    };
    void tellListed(ReminderClock::Tick &tick);
    std::vector<Due> dueListed(ReminderClock::Tick &tick, QSet<QByteArray> &listed);
    void dropToldRows(ReminderClock::Tick &tick, const QSet<QByteArray> &listed);
    QHash<QByteArray, bool> heldAtListedStart(const std::vector<Due> &due, const QDateTime &now);
    std::optional<NextStart> nextStart(const QDateTime &now);

    ReminderClock &m_reminder;
    AlertCenter *m_alerts;
    const ShopperList &m_list;
    TrayControl *m_tray;
    QWidget *m_window;
    std::optional<qint64> m_lastSecond; // the last second a tick handled, since the epoch
    QSet<QByteArray> m_chosen;          // the chosen addresses at that tick
    Told m_alerted, m_startTold, m_opened;
};
