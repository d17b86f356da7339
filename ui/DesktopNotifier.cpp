#include "ui/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>

#include <utility>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent, const Clock *clock)
    : QObject(parent), m_clock(clock ? *clock : m_systemClock)
{
}

void DesktopNotifier::notify(const QString &body)
{
    const QDateTime now = m_clock.now();
    const QDateTime minute = now.addSecs(-now.time().second());
    if (minute != m_shown.minute) {
        m_shown = Shown();
        m_shown.minute = minute;
    } else if (m_shown.pending) {
        m_shown.replaceWith = body; // replaced once its number is known
        return;
    }
    send(body);
}

void DesktopNotifier::send(const QString &body)
{
    // The bus is reached on the first alert only: a window that never alerts never connects.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        emit answered();
        return;
    }
    QVariantMap hints;
    if (!QGuiApplication::desktopFileName().isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    call << QStringLiteral("Tessarine") << m_shown.id << QString::fromLatin1(IconName)
         << QStringLiteral("Tessarine") << body << QStringList() << hints << -1;
    m_shown.pending = true;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, minute = m_shown.minute](QDBusPendingCallWatcher *watcher) {
                const QDBusPendingReply<uint> reply = *watcher;
                watcher->deleteLater();
                onAnswer(minute, reply.isValid() ? reply.value() : 0);
            });
}

void DesktopNotifier::onAnswer(const QDateTime &minute, uint id)
{
    if (minute == m_shown.minute) {
        m_shown.pending = false;
        m_shown.id = id;
        if (!m_shown.replaceWith.isNull())
            send(std::exchange(m_shown.replaceWith, QString()));
    }
    emit answered();
}
