// The shopper's list in the real window on a private X server, driven through the X server's own
// input (xdotool): 提醒我 from the row menu and its mark, the alert of a chosen offer with the
// reminder box off and its notice at the start second (on a clock the test sets), the list kept
// across a restart against the sample marketplace, a damaged list moved aside with a box, and a
// second start handing over to the first window. Each run keeps its list and its socket in
// folders of its own.
#include "collect/FeedTable.h"
#include "core/Gbk.h"
#include "reminder/Clock.h"
#include "shopperlist/ShopperList.h"
#include "tools/sample-marketplace/SampleMarketplace.h"
#include "ui/BalloonTip.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"
#include "ui/MainWindow.h"
#include "ui/SingleInstance.h"
#include "ui/WatchMark.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

// Entries of the row menu, counted from its top with the Down key.
constexpr int WatchEntry = 4;  // 关注补货 / 取消关注
constexpr int RemindEntry = 5; // 提醒我 / 取消提醒

bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

QString text(const QByteArray &gbk)
{
    return gbkToUnicode(gbk);
}

QString chosenMark(const QByteArray &name)
{
    return QString(WatchMark::Chosen) + ' ' + text(name);
}

} // namespace

class TestShopperListXvfb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void theMenuChoosesAnOfferAndTheGridMarksIt();
    void aChosenOfferAlertsWithTheBoxOffAndAgainAtItsStart();
    void theListOutlivesTheWindow();
    void aDamagedListIsMovedAsideWithABox();
    void aListThatCannotBeWrittenSaysSo();
    void aSecondStartBringsTheFirstWindowForward();
    void aFirstWindowThatListensButIsHungIsNoHandOver();

private:
    MainWindow &openWindow(const QByteArray &indexUrl = "http://127.0.0.1:9/",
                           const QString &listPath = ShopperList::defaultPath());
    void fillRows();
    // Opens the cursor row's menu with the Menu key and chooses the entry `steps` down, as a user
    // does with the keyboard (the menu runs its own loop, so the choice is made from inside it).
    void chooseFromMenu(int modelRow, int steps);
    void collect(const SampleMarketplace &market);

    QTemporaryDir m_home;
    FeedTable m_feeds;
    FixedClock m_morning{QDateTime(QDate::currentDate(), QTime(9, 0))};
    std::unique_ptr<MainWindow> m_window;
};

// The list's folder and the socket's folder of this run only, before anything reads them.
void TestShopperListXvfb::initTestCase()
{
    QVERIFY(m_home.isValid());
    QVERIFY(QDir(m_home.path()).mkpath("data") && QDir(m_home.path()).mkpath("run"));
    QFile::setPermissions(m_home.filePath("run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath("data")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home.filePath("run")));
    QVERIFY(ShopperList::defaultPath().startsWith(m_home.path()));
}

void TestShopperListXvfb::cleanup()
{
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
        menu->close();
    m_window.reset();
    QFile::remove(ShopperList::defaultPath());
}

MainWindow &TestShopperListXvfb::openWindow(const QByteArray &indexUrl, const QString &listPath)
{
    m_window = std::make_unique<MainWindow>(m_feeds, MainWindow::Addresses{indexUrl, ""});
    // Before the offers' 10:00: 提醒我 is refused for an offer that has started.
    m_window->setClock(m_morning);
    m_window->show();
    m_window->keepListIn(listPath);
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qWarning("window not exposed");
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window.get()))
        qWarning("window not active");
    return *m_window;
}

void TestShopperListXvfb::fillRows()
{
    ItemTable &table = m_window->itemTable();
    table.writeHeader();
    for (int i = 1; i <= 3; ++i) {
        table.insertRow("10:00", i);
        table.setCell(i, 1, GBK("商品") + QByteArray::number(i));
        table.setCell(i, 5, "0");
        table.setCell(i, 7, "https://item.example/" + QByteArray::number(i) + ".htm");
    }
    QTRY_COMPARE(m_window->grid()->model()->rowCount(), 3);
}

void TestShopperListXvfb::chooseFromMenu(int modelRow, int steps)
{
    ItemGrid *grid = m_window->grid();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(modelRow, 1));
    QTRY_VERIFY(grid->hasFocus());
    QPointer<QTimer> poll = new QTimer(m_window.get());
    connect(poll, &QTimer::timeout, this, [timer = poll.data(), steps] {
        if (!qobject_cast<QMenu *>(QApplication::activePopupWidget()))
            return;
        timer->stop();
        timer->deleteLater();
        QStringList keys{"key"};
        for (int i = 0; i < steps; ++i)
            keys << "Down";
        keys << "Return";
        xdotool(keys);
    });
    poll->start(10);
    QVERIFY(xdotool({"key", "Menu"}));
    QTRY_VERIFY(!qobject_cast<QMenu *>(QApplication::activePopupWidget()) && !poll);
}

void TestShopperListXvfb::collect(const SampleMarketplace &market)
{
    m_window->findChild<QPushButton *>("按钮刷新")->click();
    QTRY_COMPARE(m_window->jobs().pendingCount(), 0);
    QTRY_COMPARE(m_window->grid()->model()->rowCount(), market.offerCount());
    QTRY_VERIFY(!m_window->grid()->itemModel()->hasPendingChanges());
}

void TestShopperListXvfb::theMenuChoosesAnOfferAndTheGridMarksIt()
{
    openWindow();
    fillRows();
    QAbstractItemModel *model = m_window->grid()->model();
    chooseFromMenu(1, RemindEntry);
    QTRY_COMPARE(model->index(1, 1).data().toString(), chosenMark(GBK("商品2")));
    QCOMPARE(model->index(1, 1).data(Qt::AccessibleTextRole).toString(), text(GBK("已选提醒，商品2")));
    // The table, and so the copy and the exports, hold the name alone.
    QCOMPARE(model->index(1, 1).data(Qt::EditRole).toString(), text(GBK("商品2")));
    QCOMPARE(*m_window->itemTable().getCell(2, 1), GBK("商品2"));
    QCOMPARE(model->index(0, 1).data().toString(), text(GBK("商品1")));
    QTRY_VERIFY(QFileInfo(ShopperList::defaultPath()).size() > 0);

    // Watched as well, the row carries both marks; 取消提醒 leaves the star.
    chooseFromMenu(1, WatchEntry);
    QTRY_COMPARE(model->index(1, 1).data().toString(), QString(QChar(0x2605)) + chosenMark(GBK("商品2")));
    chooseFromMenu(1, RemindEntry);
    QTRY_COMPARE(model->index(1, 1).data().toString(), QString(QChar(0x2605)) + ' ' + text(GBK("商品2")));
    QVERIFY(m_window->shopperList().chosenAddresses().isEmpty());
    QCOMPARE(m_window->shopperList().watchedAddresses(), QSet<QByteArray>{"https://item.example/2.htm"});

    // Both marks, left in a screenshot in the build folder.
    chooseFromMenu(0, RemindEntry);
    chooseFromMenu(1, RemindEntry);
    QTRY_COMPARE(m_window->shopperList().chosenAddresses().size(), 2);
    const QString shot = QCoreApplication::applicationDirPath() + "/shopperlist-marks.png";
    QCoreApplication::processEvents();
    QGuiApplication::sync();
    QVERIFY(m_window->screen()->grabWindow(m_window->winId()).save(shot));
    qInfo("screenshot: %s", qPrintable(shot));
}

void TestShopperListXvfb::aChosenOfferAlertsWithTheBoxOffAndAgainAtItsStart()
{
    const QDate today = QDate::currentDate();
    FixedClock clock(QDateTime(today, QTime(9, 50)));
    openWindow();
    m_window->setClock(clock);
    fillRows();
    m_window->findChild<QCheckBox *>("提醒选择框")->setChecked(false);
    chooseFromMenu(2, RemindEntry);
    QTRY_VERIFY(!m_window->shopperList().chosenAddresses().isEmpty());

    QSignalSpy alerts(m_window.get(), &MainWindow::alerted);
    QSignalSpy starts(m_window.get(), &MainWindow::startAnnounced);
    clock.set(QDateTime(today, QTime(9, 55)));
    QTRY_COMPARE(alerts.count(), 1);
    QCOMPARE(alerts.at(0).at(0).value<QByteArrayList>(), QByteArrayList{"10:00"});
    QCOMPARE(m_window->findChild<BalloonTip *>()->text(), text(GBK("注意，还有５分钟就有秒杀了")));
    clock.set(QDateTime(today, QTime(10, 0)));
    QTRY_COMPARE(starts.count(), 1);
    QCOMPARE(starts.at(0).at(0).value<QByteArrayList>(), QByteArrayList{GBK("商品3")});
    // Further ticks in the same second tell nothing again.
    m_window->onClockTick();
    m_window->onClockTick();
    QCOMPARE(alerts.count(), 1);
    QCOMPARE(starts.count(), 1);
}

void TestShopperListXvfb::theListOutlivesTheWindow()
{
    // Its offers start minutes after the window's morning clock.
    MarketplaceOptions options;
    options.now = m_morning.now();
    SampleMarketplace market(options);
    QVERIFY(market.start());
    const std::vector<SampleOffer> offers = market.offers();
    openWindow(market.indexUrl());
    collect(market);
    chooseFromMenu(0, RemindEntry);
    chooseFromMenu(5, WatchEntry); // sold out in the sample
    QTRY_COMPARE(m_window->shopperList().entries().size(), std::size_t(2));
    m_window->close();
    m_window.reset();

    // The next window knows the list before any collection: the watch reads its page already.
    MainWindow &window = openWindow(market.indexUrl());
    QCOMPARE(window.shopperList().chosenAddresses(), QSet<QByteArray>{offers[0].itemUrl});
    QCOMPARE(window.shopperList().watchedAddresses(), QSet<QByteArray>{offers[5].itemUrl});
    QVERIFY(window.shopperList().watchedAddresses().contains(offers[5].itemUrl));
    collect(market);
    QAbstractItemModel *model = window.grid()->model();
    QCOMPARE(model->index(0, 1).data().toString(), chosenMark(offers[0].name));
    QCOMPARE(model->index(5, 1).data().toString(), QString(QChar(0x2605)) + ' ' + text(offers[5].name));
    QCOMPARE(model->index(1, 1).data().toString(), text(offers[1].name));

    QSignalSpy restocks(&window, &MainWindow::restockAlerted);
    market.setStock(5, "4");
    window.restockWatch().roundNow();
    QTRY_COMPARE(restocks.count(), 1);
}

void TestShopperListXvfb::aDamagedListIsMovedAsideWithABox()
{
    const QString path = ShopperList::defaultPath();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile damaged(path);
    QVERIFY(damaged.open(QIODevice::WriteOnly) && damaged.write("{\"version\": 1, \"offers\": [") > 0);
    damaged.close();
    openWindow();
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = m_window->findChild<QMessageBox *>()) && box->isVisible());
    QCOMPARE(box->windowTitle(), text(GBK("信息：")));
    QVERIFY2(box->text().contains(path) && box->text().contains(path + ".bad"), qPrintable(box->text()));
    QVERIFY(QFile::exists(path + ".bad"));
    QVERIFY(m_window->shopperList().entries().empty());
    box->close();
    // The new list is written where the damaged one stood.
    fillRows();
    chooseFromMenu(0, RemindEntry);
    QTRY_VERIFY(QFile::exists(path));
    QFile::remove(path + ".bad");
}

void TestShopperListXvfb::aListThatCannotBeWrittenSaysSo()
{
    // The list's folder cannot be made: a file stands where it would go.
    QFile blocker(m_home.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    openWindow("http://127.0.0.1:9/", m_home.filePath("blocker/tessarine/list.json"));
    fillRows();
    chooseFromMenu(0, RemindEntry);
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = m_window->findChild<QMessageBox *>()) && box->isVisible());
    QVERIFY2(box->text().contains(m_home.filePath("blocker")), qPrintable(box->text()));
    // The choice holds for this run.
    QCOMPARE(m_window->shopperList().chosenAddresses().size(), 1);
    QCOMPARE(m_window->grid()->model()->index(0, 1).data().toString(), chosenMark(GBK("商品1")));
}

void TestShopperListXvfb::aSecondStartBringsTheFirstWindowForward()
{
    const QString dataFolder = QFileInfo(ShopperList::defaultPath()).absolutePath();
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A window that crashed leaves its lock and its socket behind.
    QProcess crashed;
    crashed.setProcessEnvironment(environment);
    crashed.start(QStringLiteral(TESSARINE_PROGRAM), {});
    QVERIFY(crashed.waitForStarted());
    // The socket is made once the lock is held.
    QTRY_VERIFY_WITH_TIMEOUT(
        QDir(m_home.filePath("run")).entryList({"tessarine-*"}, QDir::System).size() == 1, 30000);
    QVERIFY(QFile::exists(dataFolder + "/window.lock"));
    crashed.kill();
    QVERIFY(crashed.waitForFinished());

    SingleInstance instance(dataFolder);
    QCOMPARE(instance.start(), SingleInstance::Start::First);
    openWindow();
    connect(&instance, &SingleInstance::forwardAsked, m_window.get(), &MainWindow::bringForward);
    m_window->hide();

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(TESSARINE_PROGRAM), {});
    QVERIFY(second.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 30000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_VERIFY(m_window->isVisible());
}

// The first instance's event loop does not run while the second asks, as in a hung window: the
// call connects but is never taken, and the second start must not end as if it had handed over.
void TestShopperListXvfb::aFirstWindowThatListensButIsHungIsNoHandOver()
{
    const QString dataFolder = m_home.filePath("hung");
    SingleInstance first(dataFolder);
    QCOMPARE(first.start(), SingleInstance::Start::First);
    SingleInstance second(dataFolder);
    QCOMPARE(second.start(), SingleInstance::Start::NoAnswer);
}

QTEST_MAIN(TestShopperListXvfb)
#include "test_shopperlist_xvfb.moc"
