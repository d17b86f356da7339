/*
 * Checks the desktop notifications that DesktopNotifier sends over D-Bus to the freedesktop
 * notification service. Each test's init registers a RecordingService under the service's name on
 * a second connection to the session bus. DesktopNotifier's calls then reach it across the bus,
 * and the ActionInvoked signals the tests emit travel back the same way; cleanup takes the service
 * down again. The tests cover the fields of one Notify call, the actions offered for given
 * capabilities and addresses, what an invoked action leads to, and replacing by key. They also
 * cover the notices that the main window's reminders, catch-up alerts, start and restock alerts
 * send, and the case with no service or no bus, where each notice is still answered and nothing is
 * logged.
 */
#include "MainWindowFixtures.h"
#include "OpenedUrls.h"
#include "core/Gbk.h"
#include "reminder/Clock.h"
#include "ui/AlertCenter.h"
#include "ui/BalloonTip.h"
#include "ui/DesktopNotifier.h"
#include "ui/ItemGrid.h"
#include "ui/RowMenu.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

// The eight arguments of one Notify call, in the order the notification specification gives them.
struct Notification
{
    QString appName;
    uint replacesId;
    QString appIcon, summary, body;
    QStringList actions;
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
    // Tests change the capabilities before notifying to see the notice change with them.
    QStringList capabilities = {"actions", "body"};

public slots:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        received.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
        // The service's numbers start at 41, so the first new notice is 41 and the next 42, which
        // the tests rely on. A call that asks to replace a number gets that same number back.
        return replacesId ? replacesId : ++m_lastId;
    }

signals:
    // The tests emit this signal themselves. Since it is exported on the service's connection, it
    // reaches the notifier as a signal from the service.
    void ActionInvoked(uint id, const QString &actionKey);

private:
    uint m_lastId = 40;
};

// The notice's title, its two lines (the second holding <, > and &), an http address and row id 7.
const Notice Offer{
    QStringLiteral("Tessarine"),
    {QString::fromUtf8("10:00  电饭煲  ￥9.90"), QString::fromUtf8("10:00  <b>水杯</b> & 盖  ￥1.00")},
    QStringLiteral("http://127.0.0.1/item/1.htm"),
    7};

} // namespace

class TestDesktopNotifier : public QObject, MainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aNoticeNamesTheProgramWithItsIconAndTheOffers();
    void theActionsFollowWhatTheServiceCanDo_data();
    void theActionsFollowWhatTheServiceCanDo();
    void anInvokedActionLeadsToTheOffersPageOrRow_data();
    void anInvokedActionLeadsToTheOffersPageOrRow();
    void aNoticeWithTheSameKeyReplacesTheLast_data();
    void aNoticeWithTheSameKeyReplacesTheLast();
    void keysTakingTurnsEachReplaceTheirOwnNotice();
    void theWindowOpensTheAddressAndSelectsTheRow();
    void aRemindersNotificationNamesItsOffers();
    void theCaughtUpAlertsOfOneCollectionAreOneNotification();
    void aStartNoticesSummaryIsPlainText();
    void theWindowsNotificationsCarryTheProgramsIcon();
    void aRestockNotificationNamesItsOfferOnce();
    void withoutAServiceNothingIsReported();
    void withoutASessionBusNothingIsReported();

private:
    void notifyAndWait(DesktopNotifier &notifier, const Notice &notice, const QString &key = {});

    RecordingService *m_service = nullptr;
    // Starts as an unconnected connection. init replaces it with the connection named "service".
    QDBusConnection m_serviceBus{QString()};
};

void TestDesktopNotifier::init()
{
    setUp();
    // This test runs with no session bus at all, so it gets no service.
    if (QByteArray(QTest::currentTestFunction()) == "withoutASessionBusNothingIsReported")
        return;
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("needs a private session bus: run under dbus-run-session");
    // A connection of its own, named so that cleanup can disconnect it. It holds the service apart
    // from the default session connection the notifier uses.
    m_serviceBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "service");
    m_service = new RecordingService;
    QVERIFY(m_serviceBus.registerObject("/org/freedesktop/Notifications", m_service,
                                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    QVERIFY(m_serviceBus.registerService("org.freedesktop.Notifications"));
    // The wait lasts until the default session connection sees the name, so the notifier's first
    // call can find the service.
    QTRY_VERIFY(
        QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.Notifications"));
}

void TestDesktopNotifier::cleanup()
{
    tearDown();
    // m_service is null when init returned early or skipped. It is also null after
    // withoutAServiceNothingIsReported has already run cleanup itself.
    if (!m_service)
        return;
    m_serviceBus.unregisterService("org.freedesktop.Notifications");
    m_serviceBus.unregisterObject("/org/freedesktop/Notifications");
    delete m_service;
    m_service = nullptr;
    QDBusConnection::disconnectFromBus("service");
}

void TestDesktopNotifier::notifyAndWait(DesktopNotifier &notifier, const Notice &notice, const QString &key)
{
    QSignalSpy answered(&notifier, &DesktopNotifier::answered);
    notifier.notify(notice, key);
    // The D-Bus reply arrives only while the event loop runs, and that is when answered is
    // emitted. QTRY_COMPARE runs the loop while it waits.
    QTRY_COMPARE(answered.count(), 1);
}

void TestDesktopNotifier::aNoticeNamesTheProgramWithItsIconAndTheOffers()
{
    QGuiApplication::setDesktopFileName("com.blogspot.velmo.Tessarine");
    DesktopNotifier notifier;
    notifyAndWait(notifier, Offer);

    QCOMPARE(m_service->received.size(), 1);
    const Notification &shown = m_service->received[0];
    QCOMPARE(shown.appName, QString("Tessarine"));
    // A first notice replaces nothing. An expireTimeout of -1 leaves the timing to the service.
    QCOMPARE(shown.replacesId, 0u);
    QCOMPARE(shown.appIcon, QString("tessarine"));
    QCOMPARE(shown.summary, QString("Tessarine"));
    QCOMPARE(shown.body, Offer.lines.join('\n'));
    // The hint carries the desktop file name set at the top of this test.
    QCOMPARE(shown.hints.value("desktop-entry").toString(), QString("com.blogspot.velmo.Tessarine"));
    QCOMPARE(shown.expireTimeout, -1);
}

void TestDesktopNotifier::theActionsFollowWhatTheServiceCanDo_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("secondLine");
    // Actions go as pairs of key and label. "default" is the action of clicking the notice itself
    // and has the label 显示窗口.
    const QStringList both = {"default", QString::fromUtf8("显示窗口"), "view", QString::fromUtf8("查看")};
    const QString plain = Offer.lines[1];
    QTest::newRow("a service with actions gets 查看 and the default action")
        << QStringList{"actions", "body"} << Offer.address << both << plain;
    QTest::newRow("a service without actions gets none")
        << QStringList{"body"} << Offer.address << QStringList() << plain;
    QTest::newRow("an offer without an address has no 查看")
        << QStringList{"actions"} << QString() << QStringList{"default", QString::fromUtf8("显示窗口")}
        << plain;
    const QStringList showWindow{"default", QString::fromUtf8("显示窗口")};
    // Only http and https addresses, in any letter case, get 查看. A file or script address keeps
    // only the default action.
    QTest::newRow("an offer whose address is a local file has no 查看")
        << QStringList{"actions"} << "file:///etc/passwd" << showWindow << plain;
    QTest::newRow("an offer whose address is a script has no 查看")
        << QStringList{"actions"} << "javascript:alert(1)" << showWindow << plain;
    QTest::newRow("an https address in capitals gets 查看")
        << QStringList{"actions", "body"} << "HTTPS://127.0.0.1/1" << both << plain;
    // When the service reads body markup, <, > and & in the lines are escaped, so a name shows as
    // it was typed.
    QTest::newRow("a service that reads markup gets the names escaped")
        << QStringList{"actions", "body", "body-markup"} << Offer.address << both
        << QString::fromUtf8("10:00  &lt;b&gt;水杯&lt;/b&gt; &amp; 盖  ￥1.00");
}

void TestDesktopNotifier::theActionsFollowWhatTheServiceCanDo()
{
    QFETCH(QStringList, capabilities);
    QFETCH(QString, address);
    QFETCH(QStringList, actions);
    QFETCH(QString, secondLine);
    m_service->capabilities = capabilities;
    DesktopNotifier notifier;
    Notice notice = Offer;
    notice.address = address;
    notifyAndWait(notifier, notice);
    QCOMPARE(m_service->received.size(), 1);
    QCOMPARE(m_service->received[0].actions, actions);
    QCOMPARE(m_service->received[0].body.split('\n').value(1), secondLine);
}

void TestDesktopNotifier::anInvokedActionLeadsToTheOffersPageOrRow_data()
{
    QTest::addColumn<uint>("id");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QList<quint64>>("shownRows");
    QTest::newRow("查看 opens the offer's address")
        << 41u << "view" << QStringList{Offer.address} << QList<quint64>();
    QTest::newRow("the notification itself shows the offer's row")
        << 41u << "default" << QStringList() << QList<quint64>{Offer.rowId};
    QTest::newRow("another program's notification leads nowhere")
        << 12u << "view" << QStringList() << QList<quint64>();
}

void TestDesktopNotifier::anInvokedActionLeadsToTheOffersPageOrRow()
{
    QFETCH(uint, id);
    QFETCH(QString, action);
    QFETCH(QStringList, opened);
    QFETCH(QList<quint64>, shownRows);
    DesktopNotifier notifier;
    notifyAndWait(notifier, Offer);
    // A second notice, with row 99 and no address, is answered as 42 and serves as a fence for the
    // signals below.
    constexpr quint64 Fence = 99;
    notifyAndWait(notifier, {QStringLiteral("Tessarine"), {}, {}, Fence});
    QStringList viewed;
    QList<quint64> shown;
    connect(&notifier, &DesktopNotifier::viewRequested, this, [&](const QString &a) { viewed.append(a); });
    connect(&notifier, &DesktopNotifier::rowRequested, this, [&](quint64 row) { shown.append(row); });
    // The action under test goes out on 41, the first notice, or on 12, a number this notifier was
    // never given.
    emit m_service->ActionInvoked(id, action);
    // The service's signals arrive in order: once the second notice's action is in, so is the first's.
    emit m_service->ActionInvoked(42, "default");
    QTRY_VERIFY(!shown.isEmpty() && shown.last() == Fence);
    // The fence's row is dropped, so only what the tested action led to remains.
    shown.removeLast();
    QCOMPARE(viewed, opened);
    QCOMPARE(shown, shownRows);
}

void TestDesktopNotifier::aNoticeWithTheSameKeyReplacesTheLast_data()
{
    QTest::addColumn<QString>("firstKey");
    QTest::addColumn<QString>("secondKey");
    QTest::addColumn<bool>("waitForTheFirstAnswer");
    QTest::addColumn<bool>("replaces");
    QTest::newRow("the same key replaces") << "9:55"
                                           << "9:55" << true << true;
    QTest::newRow("the same key replaces a notice still on its way once it is answered")
        << "9:55"
        << "9:55" << false << true;
    QTest::newRow("another key is a notification of its own") << "9:55"
                                                              << "9:56" << true << false;
    QTest::newRow("another key stays separate even before the first is answered") << "9:55"
                                                                                  << "9:56" << false << false;
    QTest::newRow("notices without a key never replace") << ""
                                                         << "" << true << false;
}

void TestDesktopNotifier::aNoticeWithTheSameKeyReplacesTheLast()
{
    QFETCH(QString, firstKey);
    QFETCH(QString, secondKey);
    QFETCH(bool, waitForTheFirstAnswer);
    QFETCH(bool, replaces);
    DesktopNotifier notifier;
    QSignalSpy answered(&notifier, &DesktopNotifier::answered);
    notifier.notify(Offer, firstKey);
    // Without this wait, the second notice is sent before the first one's number is known. The row
    // data expects it to replace 41 all the same when the key matches.
    if (waitForTheFirstAnswer)
        QTRY_COMPARE(answered.count(), 1);
    Notice second = Offer;
    second.lines = QStringList{QStringLiteral("second")};
    notifier.notify(second, secondKey);
    QTRY_COMPARE(answered.count(), 2);

    QCOMPARE(m_service->received.size(), 2);
    const uint first = 41; // the service's first number
    QCOMPARE(m_service->received[0].replacesId, 0u);
    QCOMPARE(m_service->received[1].replacesId, replaces ? first : 0u);
    QCOMPARE(m_service->received[1].body, QString("second"));
}

// A reminder's minute and a collection's catch-up send by turns: each updates its own notice.
void TestDesktopNotifier::keysTakingTurnsEachReplaceTheirOwnNotice()
{
    DesktopNotifier notifier;
    notifyAndWait(notifier, Offer, "minute 9:55");
    notifyAndWait(notifier, Offer, "collection 1");
    notifyAndWait(notifier, Offer, "minute 9:55");
    notifyAndWait(notifier, Offer, "collection 1");
    notifyAndWait(notifier, Offer, "minute 9:56");
    QList<uint> replaced;
    for (const Notification &shown : m_service->received)
        replaced.append(shown.replacesId);
    // The key "minute 9:55" got 41 and "collection 1" got 42. Each repeat replaces its own number,
    // and the new key "minute 9:56" starts a notice of its own, which the service numbers 43.
    QCOMPARE(replaced, (QList<uint>{0, 0, 41, 42, 0}));
}

void TestDesktopNotifier::theWindowOpensTheAddressAndSelectsTheRow()
{
    MainWindow &window = openWindow();
    ItemTable &table = window.itemTable();
    appendRows(table, 30);
    // The grid takes its rows through the event loop, hence the wait.
    QTRY_COMPARE(window.grid()->model()->rowCount(), 30);
    OpenedUrls opened;
    QDesktopServices::setUrlHandler("http", &opened, "open");
    AlertCenter *alerts = window.alerts();
    QSignalSpy answered(alerts->notifier(), &DesktopNotifier::answered);
    // The grid leaves out the table's header row 0, so table row 25 is grid row 24, as checked
    // below.
    alerts->notify({QStringLiteral("Tessarine"), AlertCenter::offerLines({table.snapshot()[25]}),
                    Offer.address, table.rowId(25)});
    QTRY_COMPARE(answered.count(), 1);
    // The window is minimised, so the default action must also bring it back.
    window.showMinimized();

    emit m_service->ActionInvoked(41, "view");
    QTRY_COMPARE(opened.urls, QStringList{Offer.address});
    emit m_service->ActionInvoked(41, "default");
    QTRY_COMPARE(window.grid()->currentIndex().row(), 24);
    QVERIFY(window.isVisible() && !window.isMinimized());
    QCOMPARE(table.cursorRow(), 25);
    QDesktopServices::unsetUrlHandler("http");
}

// Seven offers start at 10:00 and alert at 9:55:00, the last two in a second tick of that minute,
// which joins the minute's notification.
void TestDesktopNotifier::aRemindersNotificationNamesItsOffers()
{
    MainWindow &window = openWindow();
    // The timer named 时钟1 is stopped, so only the explicit onClockTick calls drive the reminder,
    // and they read the fixed clock.
    control<QTimer>("时钟1")->stop();
    FixedClock clock(QDateTime(QDate(2014, 6, 6), QTime(9, 55)));
    window.setClock(clock);
    // This tick finds no offers and sends nothing. The two notices counted at the end both come
    // from the later ticks.
    window.onClockTick();
    ItemTable &table = window.itemTable();
    auto addOffer = [&table](const QByteArray &time, int i) {
        const int row = table.rowCount();
        table.insertRow(time, row);
        table.setCell(row, 1, GBK("商品") + QByteArray::number(i));
        table.setCell(row, 2, GBK("￥") + QByteArray::number(i) + ".00");
        table.setCell(row, 7, "http://127.0.0.1/item/" + QByteArray::number(i) + ".htm");
    };
    for (int i = 1; i <= 5; ++i)
        addOffer("10:00", i);
    QSignalSpy answered(window.alerts()->notifier(), &DesktopNotifier::answered);
    window.onClockTick();
    QTRY_COMPARE(answered.count(), 1);
    addOffer("10:00", 6);
    addOffer("10:00", 7);
    // A second tick in the same minute finds two more offers. Its notice replaces 41: the body
    // keeps the first five lines and ends with the count of all seven.
    window.onClockTick();
    QTRY_COMPARE(answered.count(), 2);

    QCOMPARE(m_service->received.size(), 2);
    const Notification &first = m_service->received[0];
    QCOMPARE(first.summary, QString::fromUtf8("秒杀提醒"));
    QCOMPARE(first.body,
             QString::fromUtf8("10:00  商品1  ￥1.00\n10:00  商品2  ￥2.00\n10:00  商品3  ￥3.00\n"
                               "10:00  商品4  ￥4.00\n10:00  商品5  ￥5.00"));
    QCOMPARE(first.actions.mid(2), (QStringList{"view", QString::fromUtf8("查看")}));
    const Notification &second = m_service->received[1];
    QCOMPARE(second.replacesId, 41u);
    QVERIFY(second.body.startsWith(first.body));
    QVERIFY(second.body.endsWith(QString::fromUtf8("\n等 7 件")));
    // The window's balloon tip shows as well, with the five minutes in full-width digits.
    QCOMPARE(window.findChild<BalloonTip *>("气球提示框1")->text(),
             QString::fromUtf8("注意，还有５分钟就有秒杀了"));

    OpenedUrls opened;
    QDesktopServices::setUrlHandler("http", &opened, "open");
    // 查看 on a notice of several offers opens the first offer's address.
    emit m_service->ActionInvoked(41, "view");
    QTRY_COMPARE(opened.urls, QStringList{"http://127.0.0.1/item/1.htm"});
    QDesktopServices::unsetUrlHandler("http");
}

// A collection that comes in after the alert seconds of its offers: the offers it catches up go
// out as one notification, updated in place as its rows arrive, across minutes and between the
// minute's own alerts; the next collection starts a notification of its own.
void TestDesktopNotifier::theCaughtUpAlertsOfOneCollectionAreOneNotification()
{
    MainWindow &window = openWindow();
    control<QTimer>("时钟1")->stop();
    FixedClock clock(QDateTime(QDate(2014, 6, 6), QTime(9, 50)));
    window.setClock(clock);
    ItemTable &table = window.itemTable();
    table.writeHeader();
    const auto addOffer = [&table](const QByteArray &time, int i) {
        const int row = table.rowCount();
        table.insertRow(time, row);
        table.setCell(row, 1, GBK("商品") + QByteArray::number(i));
        table.setCell(row, 7, "http://127.0.0.1/item/" + QByteArray::number(i) + ".htm");
    };
    // collect empties the table and writes a new header, as a new collection starts.
    const auto collect = [&table] {
        table.resetTable();
        table.setRowCount(1);
        table.writeHeader();
    };
    QSignalSpy answered(window.alerts()->notifier(), &DesktopNotifier::answered);
    int sent = 0;
    // notifies says whether this tick must send a notice. sent counts the answers expected so far,
    // and the wait lasts until they have all arrived.
    const auto tickAt = [&](QTime now, bool notifies) {
        clock.set(QDateTime(QDate(2014, 6, 6), now));
        window.onClockTick();
        if (!notifies)
            return;
        ++sent;
        QTRY_COMPARE(answered.count(), sent);
    };
    tickAt(QTime(9, 50), false);
    collect();
    addOffer("10:01", 1); // before its alert second: on time
    addOffer("9:58", 2);
    // At 9:55:30 the 9:58 offer's alert moment (9:53) has passed, so it goes out in a catch-up
    // notice, numbered 41. The 10:01 offer's alert at 9:56 is still to come.
    tickAt(QTime(9, 55, 30), true);
    addOffer("9:59", 3);
    tickAt(QTime(9, 55, 59), true);
    // Ticks 9:55:59 and 9:56 are separate notices: the first adds the 9:59 offer to the catch-up
    // notice, and the second is the minute's own alert for 10:01.
    tickAt(QTime(9, 56), true); // the on-time alert of 10:01
    addOffer("10:00", 4);
    tickAt(QTime(9, 56, 1), true);
    collect();
    addOffer("10:02", 5);
    tickAt(QTime(9, 58), true);

    QCOMPARE(m_service->received.size(), 5);
    QList<uint> replaced;
    for (const Notification &shown : m_service->received)
        replaced.append(shown.replacesId);
    // The catch-up notice 41 is updated twice. The minute's on-time alert in between is a notice
    // of its own (42) and doesn't end it, and the second collection's offer starts another notice.
    QCOMPARE(replaced, (QList<uint>{0, 41, 0, 41, 0}));
    const QString caughtUp = QString::fromUtf8("秒杀提醒：刚收集到的商品");
    QCOMPARE(m_service->received[0].summary, caughtUp);
    QCOMPARE(m_service->received[2].summary, QString::fromUtf8("秒杀提醒"));
    QCOMPARE(m_service->received[2].body, QString::fromUtf8("10:01  商品1  "));
    // Each line is the time, two blanks, the name and two blanks before the price, which is empty
    // here.
    QCOMPARE(m_service->received[3].body, QString::fromUtf8("9:58  商品2  \n9:59  商品3  \n10:00  商品4  "));
    QCOMPARE(m_service->received[4].summary, caughtUp);
    QCOMPARE(m_service->received[4].body, QString::fromUtf8("10:02  商品5  "));
}

// A chosen offer whose name holds markup starts: the summary is the program's own plain text and
// the name goes into the body, escaped for a service that reads markup.
void TestDesktopNotifier::aStartNoticesSummaryIsPlainText()
{
    // Set before the window opens, so the window's notifier sees a service that reads markup.
    m_service->capabilities = {"actions", "body", "body-markup"};
    MainWindow &window = openWindow();
    control<QTimer>("时钟1")->stop();
    FixedClock clock(QDateTime(QDate(2014, 6, 6), QTime(9, 59, 59)));
    window.setClock(clock);
    ItemTable &table = window.itemTable();
    table.insertRow("10:00", 1);
    const QByteArray name = "<b>rice</b><a href=\"file:///etc/passwd\">x</a>";
    table.setCell(1, 1, name);
    table.setCell(1, 7, "http://127.0.0.1/item/1.htm");
    window.onClockTick();
    // The offer the row menu asks to be reminded of. At the 10:00 tick below it starts, and the
    // start notice is sent.
    ShopperList::Entry offer;
    offer.address = "http://127.0.0.1/item/1.htm";
    offer.name = name;
    offer.time = "10:00";
    emit window.rowMenu()->remindAsked(offer, true);
    QSignalSpy answered(window.alerts()->notifier(), &DesktopNotifier::answered);
    clock.set(QDateTime(QDate(2014, 6, 6), QTime(10, 0)));
    window.onClockTick();
    QTRY_COMPARE(answered.count(), 1);
    const Notification &shown = m_service->received.last();
    QCOMPARE(shown.summary, QString::fromUtf8("秒杀已开始"));
    // Quotes are escaped along with <, > and &, so the name's markup shows as text and the summary
    // carries none of it.
    QCOMPARE(shown.body,
             QString::fromUtf8(
                 "10:00  &lt;b&gt;rice&lt;/b&gt;&lt;a href=&quot;file:///etc/passwd&quot;&gt;x&lt;/a&gt;  "));
}

// Also from the build tree, where the desktop's icon theme has no icon "tessarine": the pixels go
// with the notice.
void TestDesktopNotifier::theWindowsNotificationsCarryTheProgramsIcon()
{
    MainWindow &window = openWindow();
    notifyAndWait(*window.alerts()->notifier(), Offer);
    QCOMPARE(m_service->received.size(), 1);
    const QVariant hint = m_service->received[0].hints.value("image-data");
    // image-data is a D-Bus structure of width, height, row stride, alpha flag, bits per sample,
    // channel count and the pixel bytes.
    QVERIFY(hint.canConvert<QDBusArgument>());
    const QDBusArgument image = hint.value<QDBusArgument>();
    QCOMPARE(image.currentSignature(), QString("(iiibiiay)"));
    int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
    bool alpha = false;
    QByteArray pixels;
    image.beginStructure();
    image >> width >> height >> stride >> alpha >> bits >> channels >> pixels;
    image.endStructure();
    const QImage expected = MainWindow::programIcon()
                                .pixmap(QSize(64, 64), 1.0)
                                .toImage()
                                .convertToFormat(QImage::Format_RGBA8888);
    // A 64 by 64 RGBA image at 8 bits per channel has 4 channels and a stride of 64 × 4 = 256
    // bytes.
    QCOMPARE(QList<int>({width, height, stride, bits, channels}), QList<int>({64, 64, 256, 8, 4}));
    QVERIFY(alpha);
    QCOMPARE(pixels,
             QByteArray(reinterpret_cast<const char *>(expected.constBits()), expected.sizeInBytes()));
}

void TestDesktopNotifier::aRestockNotificationNamesItsOfferOnce()
{
    MainWindow &window = openWindow();
    ItemTable::Cells cells;
    cells[0] = "10:00";
    cells[1] = GBK("电饭煲");
    cells[2] = GBK("￥9.90");
    cells[Column::Stock] = "15";
    cells[Column::ItemUrl] = Offer.address.toLatin1();
    notifyAndWait(*window.alerts()->notifier(), AlertCenter::restockNotice({cells}, 7));
    QCOMPARE(m_service->received.size(), 1);
    const Notification &shown = m_service->received[0];
    QCOMPARE(shown.summary, QString::fromUtf8("补货提醒"));
    // The stock appears once, after the price.
    QCOMPARE(shown.body, QString::fromUtf8("10:00  电饭煲  ￥9.90  库存 15"));
    QCOMPARE(shown.actions.mid(2), (QStringList{"view", QString::fromUtf8("查看")}));
}

void TestDesktopNotifier::withoutAServiceNothingIsReported()
{
    // cleanup is called here to take the service away. The framework's own cleanup after this test
    // then finds m_service null.
    cleanup();
    QTRY_VERIFY(
        !QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.Notifications"));
    // Any warning logged from here on fails the test.
    QTest::failOnWarning(QRegularExpression(".*"));
    DesktopNotifier notifier;
    QSignalSpy answered(&notifier, &DesktopNotifier::answered);
    notifier.notify(Offer);
    notifier.notify(Offer);
    // Both notices are answered even though their calls find no service.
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
    notifier.notify(Offer);
    // Without a bus the answer comes at once, before any event loop runs, hence QCOMPARE rather
    // than a QTRY wait.
    QCOMPARE(answered.count(), 1);
}

QTEST_MAIN(TestDesktopNotifier)
#include "test_desktopnotifier.moc"
