#pragma once

#include "maintain/RestockWatch.h"

#include <QByteArrayList>
#include <QObject>

#include <vector>

class AlertCenter;
class ReminderClock;
class ShopperList;
class TrayControl;
class QWidget;

// What the window makes of the reminder's ticks and the restock watch's rounds: the clock text,
// the alerts and start notices through AlertCenter, the tray's next start while the window is
// hidden, and the pages of the offers marked 到点打开 opened in the browser in their start second
// (by the same opener as 查看: web addresses only). The marks are read from the shopper's list at
// every tick, so a change made anywhere counts from the next one. Everything runs on the window
// thread.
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
    ReminderClock &m_reminder;
    AlertCenter *m_alerts;
    const ShopperList &m_list;
    TrayControl *m_tray;
    QWidget *m_window;
};
