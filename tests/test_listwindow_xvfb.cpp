// 我的清单 as a real window on a private X server, driven through the X server's own input
// (xdotool): Ctrl+L in the main window opens it with its entries in start order and their
// countdowns running, the entry's menu and keys act by keyboard, the row menu and the tray menu
// open it too, and a restart opens it again if it was open when the program ended.
#include "ModelColumn.h"
#include "OpenedUrls.h"
#include "collect/FeedTable.h"
#include "core/Gbk.h"
#include "reminder/Clock.h"
#include "shopperlist/ShopperList.h"
#include "ui/ItemGrid.h"
#include "ui/MainWindow.h"
#include "ui/ShopperListController.h"
#include "ui/ShopperListModel.h"
#include "ui/ShopperListWindow.h"
#include "ui/TrayControl.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Runs xdotool and waits for it to exit; the result is true only on exit status 0, so a crash or a
// missing xdotool also reads as failure. The keys it sends go through the X server to whichever
// window has the input focus, not to a chosen widget.
bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

} // namespace

class TestListWindowXvfb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void ctrlLOpensTheListInStartOrderWithRunningCountdowns();
    void theEntrysMenuAndKeysActByKeyboard();
    void theRowMenuAndTheTrayMenuOpenIt();
    void aRestartOpensItAgainIfItWasOpen();

private:
    MainWindow &openWindow();
    void fillRows();
    // Presses `keys` once a menu has opened; `open` opens it.
    void chooseFromMenu(const QStringList &open, const QStringList &keys);
    ShopperListWindow &listWindow() { return *m_window->listWindow(); }

    // Its data subdirectory becomes XDG_DATA_HOME in initTestCase, once, before any test builds a
    // window.
    QTemporaryDir m_home;
    FeedTable m_feeds;
    // The tests move this clock by hand. Every MainWindow gets it through setClock, so countdowns
    // and started states depend only on the times set here.
    FixedClock m_clock;
    std::unique_ptr<MainWindow> m_window;
    // Collects the https addresses the program asks QDesktopServices to open, in place of a
    // browser; cleanup empties it between tests.
    OpenedUrls m_opened;
};

void TestListWindowXvfb::initTestCase()
{
    QVERIFY(m_home.isValid());
    QVERIFY(QDir(m_home.path()).mkpath("data"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath("data")));
    // From here on, openUrl for an https address invokes the "open" method of m_opened by name, so
    // the theEntrysMenuAndKeysActByKeyboard test can compare what was opened.
    QDesktopServices::setUrlHandler("https", &m_opened, "open");
}

void TestListWindowXvfb::cleanup()
{
    // A popup left open by a failed test would take the next test's keys, so it is closed first.
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
        menu->close();
    // The window goes first, then the list file and the state file beside it, so the next test
    // starts with no saved entries and no saved open state.
    m_window.reset();
    QFile::remove(ShopperList::defaultPath());
    QFile::remove(ShopperListWindow::statePathBeside(ShopperList::defaultPath()));
    m_opened.urls.clear();
}

MainWindow &TestListWindowXvfb::openWindow()
{
    // Set before the window is built, so its first countdowns are reckoned from 9:00 today.
    m_clock.set(QDateTime(QDate::currentDate(), QTime(9, 0)));
    m_window = std::make_unique<MainWindow>(m_feeds, MainWindow::Addresses{"http://127.0.0.1:9/", ""});
    m_window->setClock(m_clock);
    m_window->show();
    // Called after show, so a list window saved as open by a previous run can reopen over a
    // visible main window.
    m_window->keepListIn(ShopperList::defaultPath());
    // Only warnings: a later QTRY check fails anyway if the window never got there.
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qWarning("window not exposed");
    // If keepListIn has just reopened the list window, the main window is not activated, so focus
    // stays on the restored list. Otherwise the main window must be active, because xdotool keys
    // go to the focused window.
    if (!listWindow().isVisible()) {
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            qWarning("window not active");
    }
    return *m_window;
}

// Three offers of the table chosen, one started already: 9:30, 10:00 and 8:50.
void TestListWindowXvfb::fillRows()
{
    ItemTable &table = m_window->itemTable();
    table.writeHeader();
    // Table rows 1 to 3 start at 10:00, 9:30 and 8:50, so start order differs from row order.
    const QByteArray times[] = {"10:00", "9:30", "8:50"};
    for (int i = 1; i <= 3; ++i) {
        table.insertRow(times[i - 1], i);
        table.setCell(i, Column::Name, GBK("商品") + QByteArray::number(i));
        table.setCell(i, Column::Price, "9.90");
        table.setCell(i, Column::Stock, "7");
        table.setCell(i, Column::ItemUrl, "https://item.example/" + QByteArray::number(i) + ".htm");
    }
    // The grid follows the table on its own schedule, so the test waits for it.
    QTRY_COMPARE(m_window->grid()->model()->rowCount(), 3);
    ShopperListController &lists = *m_window->listController();
    // The offers are chosen at 8:00, before every start time. At 9:00 the 8:50 offer has started.
    m_clock.set(QDateTime(QDate::currentDate(), QTime(8, 0)));
    for (int i = 1; i <= 3; ++i) {
        ShopperList::Entry offer;
        // Values are read back from the table cells, so each entry matches its row byte for byte,
        // GBK name included.
        offer.address = *table.getCell(i, Column::ItemUrl);
        offer.name = *table.getCell(i, Column::Name);
        offer.time = *table.getCell(i, Column::StartTime);
        QCOMPARE(lists.setChosen(offer, true), ShopperListController::Refusal::None);
    }
    // Back at 9:00, 商品2 (9:30) is 30 minutes away, 商品1 (10:00) is an hour away and 商品3 (8:50) has
    // started.
    m_clock.set(QDateTime(QDate::currentDate(), QTime(9, 0)));
}

void TestListWindowXvfb::chooseFromMenu(const QStringList &open, const QStringList &keys)
{
    // Parented to the window so it dies with it. The QPointer goes null once deleteLater runs,
    // which the final wait checks.
    QPointer<QTimer> poll = new QTimer(m_window.get());
    // The timer keeps firing inside whatever event loop the menu runs. The keys go out only after
    // a popup is active, not before the menu exists.
    connect(poll, &QTimer::timeout, this, [timer = poll.data(), keys] {
        if (!qobject_cast<QMenu *>(QApplication::activePopupWidget()))
            return;
        timer->stop();
        timer->deleteLater();
        // QProcess::execute blocks the GUI thread until xdotool exits. The X server queues the key
        // events, and the menu reads them once the loop resumes.
        xdotool(QStringList{"key"} + keys);
    });
    poll->start(10);
    QVERIFY(xdotool(open));
    // Done only when the menu has closed and the timer is gone. A key sequence that never reached
    // a menu leaves the timer alive and fails here.
    QTRY_VERIFY(!qobject_cast<QMenu *>(QApplication::activePopupWidget()) && !poll);
}

void TestListWindowXvfb::ctrlLOpensTheListInStartOrderWithRunningCountdowns()
{
    openWindow();
    fillRows();
    QVERIFY(listWindow().isHidden());
    QVERIFY(xdotool({"key", "ctrl+l"}));
    QTRY_VERIFY(listWindow().isActiveWindow());
    QVERIFY(m_window->isVisible());
    const QAbstractItemModel *model = listWindow().view()->model();
    // Entries not yet started come first by start time: 9:30 (商品2), then 10:00 (商品1). The started
    // 8:50 entry is last.
    QCOMPARE(column(model, ShopperListModel::Name), QStringList({"商品2", "商品1", "商品3"}));
    // 9:30 minus 9:00 gives 30 minutes and 0 seconds for the first row.
    QCOMPARE(column(model, ShopperListModel::Countdown).first(), QStringLiteral("还有 30 分 0 秒"));
    QVERIFY(model->index(2, 0).data(ShopperListModel::StartedRole).toBool());
    // The window's own timer moves the countdowns on.
    m_clock.set(QDateTime(QDate::currentDate(), QTime(9, 0, 5)));
    QTRY_COMPARE(model->index(0, ShopperListModel::Countdown).data().toString(),
                 QStringLiteral("还有 29 分 55 秒"));
    // At 9:30 商品2 has started and drops behind 商品1, the only entry still to come.
    m_clock.set(QDateTime(QDate::currentDate(), QTime(9, 30)));
    QTRY_COMPARE(column(model, ShopperListModel::Name), QStringList({"商品1", "商品2", "商品3"}));
    const QString shot = QCoreApplication::applicationDirPath() + "/listwindow.png";
    // Lets the last repaint happen before the X server's copy of the window is grabbed.
    QCoreApplication::processEvents();
    QVERIFY(listWindow().screen()->grabWindow(listWindow().winId()).save(shot));
    qInfo("screenshot: %s", qPrintable(shot));
    // Esc closes it; the main window stays.
    QVERIFY(xdotool({"key", "Escape"}));
    QTRY_VERIFY(listWindow().isHidden());
    QVERIFY(m_window->isVisible());
}

void TestListWindowXvfb::theEntrysMenuAndKeysActByKeyboard()
{
    openWindow();
    fillRows();
    QVERIFY(xdotool({"key", "ctrl+l"}));
    QTRY_VERIFY(listWindow().isActiveWindow());
    QTableView *view = listWindow().view();
    // Row 0 is 商品2, so every key below acts on item 2's address.
    QTRY_VERIFY(view->hasFocus());
    QCOMPARE(view->currentIndex().row(), 0);
    const QByteArray first = "https://item.example/2.htm";
    // 打开商品页, 复制商品链接, 取消提醒, 到点打开 (取消关注 is not offered for an unwatched entry).
    chooseFromMenu({"key", "Menu"}, {"Down", "Down", "Down", "Down", "Return"});
    QTRY_VERIFY(m_window->shopperList().find(first)->opensAtStart);
    QCOMPARE(view->model()->index(0, ShopperListModel::Asked).data().toString(),
             QStringLiteral("提醒、到点打开"));
    // Three Downs now reach 取消提醒, which unchooses the entry while keeping it in the list.
    chooseFromMenu({"key", "Menu"}, {"Down", "Down", "Down", "Return"});
    QTRY_VERIFY(!m_window->shopperList().find(first)->chosen);
    // Return opens the current entry's page, which arrives at m_opened through the https handler.
    QVERIFY(xdotool({"key", "Return"}));
    QTRY_COMPARE(m_opened.urls, QStringList{QString::fromLatin1(first)});
    QVERIFY(xdotool({"key", "Delete"}));
    QTRY_VERIFY(!m_window->shopperList().find(first));
    QCOMPARE(view->model()->rowCount(), 2);
    // The grid's row loses its mark with the entry.
    QTRY_COMPARE(m_window->grid()->model()->index(1, 1).data().toString(), QStringLiteral("商品2"));
}

void TestListWindowXvfb::theRowMenuAndTheTrayMenuOpenIt()
{
    openWindow();
    fillRows();
    ItemGrid *grid = m_window->grid();
    grid->setFocus();
    // The row menu acts on the grid's current row, so a cell of row 0 is made current first.
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTRY_VERIFY(grid->hasFocus());
    // 我的清单… is the row menu's last entry.
    chooseFromMenu({"key", "Menu"}, {"Up", "Return"});
    QTRY_VERIFY(listWindow().isVisible());
    listWindow().close();
    QTRY_VERIFY(listWindow().isHidden());
    // The tray menu's action is triggered directly; no tray icon is clicked.
    for (QAction *action : m_window->tray()->menu()->actions()) {
        if (action->text() == QStringLiteral("我的清单…"))
            action->trigger();
    }
    QTRY_VERIFY(listWindow().isVisible());
}

void TestListWindowXvfb::aRestartOpensItAgainIfItWasOpen()
{
    openWindow();
    fillRows();
    QVERIFY(xdotool({"key", "ctrl+l"}));
    QTRY_VERIFY(listWindow().isActiveWindow());
    listWindow().move(200, 150);
    // Moves reach the X server asynchronously, so the test waits for the position to come back.
    QTRY_COMPARE(listWindow().pos(), QPoint(200, 150));
    const QSize size = listWindow().size();
    // Ending the program hides the list window but keeps it recorded as open. Cleanup has not run,
    // so the list file survives for the next window.
    m_window->close();
    QVERIFY(listWindow().isHidden());
    m_window.reset();

    openWindow();
    QTRY_VERIFY(listWindow().isVisible());
    // The three entries come back from the saved list file, not from fillRows.
    QCOMPARE(listWindow().view()->model()->rowCount(), 3);
    QTRY_COMPARE(listWindow().pos(), QPoint(200, 150));
    QCOMPARE(listWindow().size(), size);
    // Closed by the shopper, it stays closed at the next start.
    listWindow().close();
    m_window->close();
    m_window.reset();
    openWindow();
    QVERIFY(listWindow().isHidden());
}

QTEST_MAIN(TestListWindowXvfb)
#include "test_listwindow_xvfb.moc"
