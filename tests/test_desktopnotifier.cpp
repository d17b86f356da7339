#include "core/Gbk.h"
#include "reminder/ReminderClock.h"
#include "ui/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

struct Notification
{
    QString appName;
    uint replacesId;
    QString appIcon, summary, body;
    QVariantMap hints;
    int expireTimeout;
};

// A notification service of the test's own, on its own connection to the private session bus,
// recording every Notify it receives and answering with a new number unless asked to replace.
class RecordingService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QList<Notification> received;

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &, const QVariantMap &hints, int expireTimeout)
    {
        received.append({appName, replacesId, appIcon, summary, body, hints, expireTimeout});
        return replacesId ? replacesId : ++m_lastId;
    }

private:
    uint m_lastId = 40;
};

QString balloonText()
{
    return gbkToUnicode(ReminderClock::balloonText());
}

} // namespace

class TestDesktopNotifier : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void anAlertNamesTheProgramWithItsIconAndTheBalloonText();
    void aSecondAlertInTheSameMinuteReplacesTheFirst_data();
    void aSecondAlertInTheSameMinuteReplacesTheFirst();
    void withoutAServiceNothingIsReported();
    void withoutASessionBusNothingIsReported();

private:
    RecordingService *m_service = nullptr;
    QDBusConnection m_serviceBus{QString()};
};

void TestDesktopNotifier::init()
{
    if (QByteArray(QTest::currentTestFunction()) == "withoutASessionBusNothingIsReported")
        return;
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("needs a private session bus: run under dbus-run-session");
    m_serviceBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "service");
    m_service = new RecordingService;
    QVERIFY(m_serviceBus.registerObject("/org/freedesktop/Notifications", m_service,
                                        QDBusConnection::ExportAllSlots));
    QVERIFY(m_serviceBus.registerService("org.freedesktop.Notifications"));
    QTRY_VERIFY(
        QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.Notifications"));
}

void TestDesktopNotifier::cleanup()
{
    if (!m_service)
        return;
    m_serviceBus.unregisterService("org.freedesktop.Notifications");
    m_serviceBus.unregisterObject("/org/freedesktop/Notifications");
    delete m_service;
    m_service = nullptr;
    QDBusConnection::disconnectFromBus("service");
}

void TestDesktopNotifier::anAlertNamesTheProgramWithItsIconAndTheBalloonText()
{
    QGuiApplication::setDesktopFileName("com.blogspot.velmo.Tessarine");
    FixedClock clock;
    clock.set(QDateTime(QDate(2014, 6, 6), QTime(9, 55, 0)));
    DesktopNotifier notifier(nullptr, &clock);
    QSignalSpy answered(&notifier, &DesktopNotifier::answered);
    notifier.notify(balloonText());
    QTRY_COMPARE(answered.count(), 1);

    QCOMPARE(m_service->received.size(), 1);
    const Notification &shown = m_service->received[0];
    QCOMPARE(shown.appName, QString("Tessarine"));
    QCOMPARE(shown.replacesId, 0u);
    QCOMPARE(shown.appIcon, QString("tessarine"));
    QCOMPARE(shown.summary, QString("Tessarine"));
    QCOMPARE(shown.body, QString::fromUtf8("注意，还有５分钟就有秒杀了"));
    QCOMPARE(shown.hints.value("desktop-entry").toString(), QString("com.blogspot.velmo.Tessarine"));
    QCOMPARE(shown.expireTimeout, -1);
}

void TestDesktopNotifier::aSecondAlertInTheSameMinuteReplacesTheFirst_data()
{
    QTest::addColumn<QTime>("second");
    QTest::addColumn<bool>("waitForTheFirstAnswer");
    QTest::addColumn<bool>("replaces");

    QTest::newRow("the second tick of the alert second replaces the first")
        << QTime(9, 55, 0) << true << true;
    QTest::newRow("a second alert while the first is still on its way replaces it once answered")
        << QTime(9, 55, 0) << false << true;
    QTest::newRow("a later second of the same minute replaces the first") << QTime(9, 55, 30) << true << true;
    QTest::newRow("the next minute's alert is a notification of its own") << QTime(9, 56, 0) << true << false;
    QTest::newRow("the next minute's alert stays separate even before the first is answered")
        << QTime(9, 56, 0) << false << false;
}

void TestDesktopNotifier::aSecondAlertInTheSameMinuteReplacesTheFirst()
{
    QFETCH(QTime, second);
    QFETCH(bool, waitForTheFirstAnswer);
    QFETCH(bool, replaces);
    FixedClock clock;
    clock.set(QDateTime(QDate(2014, 6, 6), QTime(9, 55, 0)));
    DesktopNotifier notifier(nullptr, &clock);
    QSignalSpy answered(&notifier, &DesktopNotifier::answered);
    notifier.notify(balloonText());
    if (waitForTheFirstAnswer)
        QTRY_COMPARE(answered.count(), 1);
    clock.set(QDateTime(QDate(2014, 6, 6), second));
    notifier.notify(balloonText());
    QTRY_COMPARE(answered.count(), 2);

    QCOMPARE(m_service->received.size(), 2);
    const uint first = 41; // the service's first number
    QCOMPARE(m_service->received[0].replacesId, 0u);
    QCOMPARE(m_service->received[1].replacesId, replaces ? first : 0u);
    QCOMPARE(m_service->received[1].body, balloonText());
}

void TestDesktopNotifier::withoutAServiceNothingIsReported()
{
    cleanup();
    QTRY_VERIFY(
        !QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.Notifications"));
    QTest::failOnWarning(QRegularExpression(".*"));
    DesktopNotifier notifier;
    QSignalSpy answered(&notifier, &DesktopNotifier::answered);
    notifier.notify(balloonText());
    notifier.notify(balloonText());
    QTRY_COMPARE(answered.count(), 2);
}

// Run by a ctest entry of its own, with a session bus address that leads nowhere.
void TestDesktopNotifier::withoutASessionBusNothingIsReported()
{
    if (QDBusConnection::sessionBus().isConnected())
        QSKIP("a session bus is running: see the test without one");
    QTest::failOnWarning(QRegularExpression(".*"));
    DesktopNotifier notifier;
    QSignalSpy answered(&notifier, &DesktopNotifier::answered);
    notifier.notify(balloonText());
    QCOMPARE(answered.count(), 1);
}

QTEST_MAIN(TestDesktopNotifier)
#include "test_desktopnotifier.moc"
