#pragma once

#include "reminder/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>

// Hands each reminder to the desktop's notification service as well, so that it stays in the
// desktop's list after the balloon has gone, and is seen while the window sits in the tray.
//
// One notification per minute: every alert of one minute is for offers starting at the same
// moment, five minutes after that minute began, so a second alert in the same minute (the second
// tick of the alert second) replaces the first notification rather than stacking a copy. Calls
// go out without waiting for the answer; without a session bus or a notification service nothing
// happens and nothing is reported.
class DesktopNotifier : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *IconName = "tessarine";

    explicit DesktopNotifier(QObject *parent = nullptr, const Clock *clock = nullptr);

    void notify(const QString &body);

signals:
    // The service answered a notification, or it could not be reached.
    void answered();

private:
    struct Shown
    {
        QDateTime minute;
        uint id = 0;          // the service's number for it, 0 until it answers
        bool pending = false; // sent, not yet answered
        QString replaceWith;  // an alert that came in while it was on its way
    };

    void send(const QString &body);
    void onAnswer(const QDateTime &minute, uint id);

    SystemClock m_systemClock;
    const Clock &m_clock;
    Shown m_shown;
};
