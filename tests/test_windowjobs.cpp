// The main window's work on other threads: jobs started from its buttons and ended by closing it,
// the message boxes a job asks for, the start-time alert on each clock tick, and the grid following
// what a job writes into the table.
#include "MainWindowFixtures.h"
#include "core/WindowPort.h"
#include "reminder/Clock.h"
#include "ui/BalloonTip.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// An index page that holds every request until the test lets it go (or a minute passes), and
// counts how many it holds at once.
class HoldingServer
{
public:
    // Registers the index handler, binds a free loopback port and runs listen_after_bind on its
    // own thread. It spins until is_running() so that url() and any request sent right after
    // construction find the server accepting.
    HoldingServer()
    {
        // The handler runs on the server's worker threads. wait_for drops m_mutex while it sleeps,
        // so held(), requests() and release() can run from the test thread while a request is
        // held.
        m_server.Get("/", [this](const httplib::Request &, httplib::Response &response) {
            std::unique_lock lock(m_mutex);
            ++m_requests;
            // m_held is raised before it is compared, so two overlapping requests leave m_maxHeld
            // at 2 and strictly sequential ones leave it at 1.
            m_maxHeld = std::max(m_maxHeld, ++m_held);
            m_changed.notify_all();
            // m_open is never cleared, so after release() every held request and every later one
            // passes at once. Without a release, a request is still answered after 60 seconds.
            m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_open; });
            --m_held;
            response.set_content("", "text/html");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // release() comes before stop() so a handler still waiting on m_open returns at once rather
    // than after its minute, and the join can finish.
    ~HoldingServer()
    {
        release();
        m_server.stop();
        m_thread.join();
    }
    QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(m_port) + "/"; }
    int requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Requests the server holds now, unanswered.
    int held()
    {
        std::lock_guard lock(m_mutex);
        return m_held;
    }
    int maxHeld()
    {
        std::lock_guard lock(m_mutex);
        return m_maxHeld;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_requests = 0;  // guarded by m_mutex
    int m_held = 0;      // guarded by m_mutex
    int m_maxHeld = 0;   // guarded by m_mutex
    bool m_open = false; // guarded by m_mutex
};

// Returns the first visible QMessageBox among the window's children, or nullptr when none is
// shown. A box that is hidden but not yet deleted is skipped.
QMessageBox *openMessageBox(QWidget *window)
{
    for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

// init and cleanup run around each test function, so every test gets a fresh fixture through setUp
// and tearDown.
class TestWindowJobs : public QObject, private MainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void offersStartingTogetherAlertInOneTick();
    void refreshReturnsAtOnceWhileTheClockTicks();
    void aSecondClickWaitsForTheRunningJob();
    void closingCancelsTheRunningCollection();
    void messageBoxFromAJobLeavesTheWindowUsable();
    void aJobsClosingMessageLetsTheNextJobRun_data();
    void aJobsClosingMessageLetsTheNextJobRun();
    void jobWritesReachLabelAndProgress_data();
    void jobWritesReachLabelAndProgress();
    void gridMirrorsRowsAppendedInOneStep();
    void gridMirrorsAJobThatAppendsAndDeletes();
    void userMovesRaiseCursorChangedProgramMovesDoNot();
};

void TestWindowJobs::init()
{
    setUp();
}

void TestWindowJobs::cleanup()
{
    tearDown();
}

void TestWindowJobs::offersStartingTogetherAlertInOneTick()
{
    MainWindow &window = openWindow();
    // The timer is stopped so only the two explicit onClockTick calls below run the alert check.
    control<QTimer>("时钟1")->stop();
    const FixedClock clock(QDateTime(QDate(2014, 6, 6), QTime(9, 55)));
    window.setClock(clock);
    constexpr int Together = 20000;
    ItemTable &table = window.itemTable();
    // Row 0 is left for the header. Rows 1 to 20000 all start at 10:00, five minutes after the
    // fixed clock, and row 20001 starts at 10:01, so it must not join the alert.
    table.setRowCount(Together + 2);
    for (int row = 1; row <= Together; ++row) {
        table.setCell(row, 0, "10:00");
        table.setCell(row, 1, QByteArray::number(row));
    }
    table.setCell(Together + 1, 0, "10:01");
    QSignalSpy alerted(&window, &MainWindow::alerted);

    // The first tick of the alerting second alerts once for all its offers; they do not alert again.
    window.onClockTick();
    window.onClockTick();
    QCOMPARE(alerted.count(), 1);
    // The signal's first argument is the list of start times alerted, one entry per offer, here
    // 20000 copies of "10:00".
    QCOMPARE(alerted.at(0).at(0).value<QByteArrayList>(), QByteArrayList(Together, "10:00"));
    auto *balloon = window.findChild<BalloonTip *>("气球提示框1");
    QVERIFY(balloon->isVisible());
    QCOMPARE(balloon->text(), text(GBK("注意，还有５分钟就有秒杀了")));
}

void TestWindowJobs::refreshReturnsAtOnceWhileTheClockTicks()
{
    HoldingServer server;
    openWindow(server.url());
    // Timeouts reach the spy only while the GUI thread's event loop runs, so two of them prove the
    // click did not block it.
    QSignalSpy ticks(control<QTimer>("时钟1"), &QTimer::timeout);
    control<QPushButton>("按钮刷新")->click();
    // The click came back while the index page is still held by the server.
    QTRY_COMPARE(server.requests(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, 20000);
    QCOMPARE(server.held(), 1);
    // The refresh stays pending as long as the server holds its index page, and it drains once
    // release() lets the answer through.
    QCOMPARE(m_window->jobs().pendingCount(), 1);
    server.release();
    QTRY_COMPARE(m_window->jobs().pendingCount(), 0);
}

void TestWindowJobs::aSecondClickWaitsForTheRunningJob()
{
    const DoubleClickInterval apart(0);
    HoldingServer server;
    openWindow(server.url());
    auto *refresh = control<QPushButton>("按钮刷新");
    refresh->click();
    QTRY_COMPARE(server.requests(), 1);
    refresh->click();
    // The second click queues a second job behind the first instead of starting it, so both count
    // as pending.
    QCOMPARE(m_window->jobs().pendingCount(), 2);
    server.release();
    QTRY_COMPARE(m_window->jobs().pendingCount(), 0);
    // The second collection's request came only after the first had its answer.
    QCOMPARE(server.requests(), 2);
    // A peak of one held request shows that the two collections never had a request open at the
    // same time.
    QCOMPARE(server.maxHeld(), 1);
}

void TestWindowJobs::closingCancelsTheRunningCollection()
{
    HoldingServer server;
    MainWindow &window = openWindow(server.url());
    control<QPushButton>("按钮刷新")->click();
    std::atomic<bool> queuedRan{false};
    // startJob takes a callable that receives a CancelToken. This one only records that it ran, so
    // a false flag after close() shows the queued job was dropped.
    window.startJob([&queuedRan](const CancelToken &) { queuedRan = true; });
    QTRY_COMPARE(server.requests(), 1);
    window.close();
    // The close came back while the server still holds the request: the collection ended
    // without its answer, its fetch aborted. The job queued behind it never ran.
    QCOMPARE(server.held(), 1);
    QVERIFY(!queuedRan);
    QCOMPARE(window.jobs().pendingCount(), 0);
    QVERIFY(!window.isVisible());
}

void TestWindowJobs::messageBoxFromAJobLeavesTheWindowUsable()
{
    MainWindow &window = openWindow();
    // The job runs off the GUI thread and asks for the message through the window's port, and the
    // box is expected to appear on the window.
    window.startJob(
        [&](const CancelToken &) { window.port().showClosingMessage({.kind = JobMessage::StockRefreshed}); });
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = openMessageBox(&window)));
    QCOMPARE(box->windowTitle(), text(GBK("信息：")));
    QCOMPARE(box->text(), text(GBK("库存更新完毕！")));
    QCOMPARE(box->icon(), QMessageBox::NoIcon);
    QCOMPARE(box->buttons().size(), 1);
    QVERIFY(!box->isModal());
    QVERIFY(!QApplication::activeModalWidget());

    // The window goes on working while the box is open.
    auto *source = control<QRadioButton>("单选框来源过滤");
    QTest::mouseClick(source, Qt::LeftButton);
    QVERIFY(source->isChecked());
    // A QPointer becomes null when its object is deleted, so the last check proves that clicking
    // OK destroys the box, not just hides it.
    QPointer<QMessageBox> open(box);
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!open);
}

void TestWindowJobs::aJobsClosingMessageLetsTheNextJobRun_data()
{
    // Each row gives the number of data rows below the header, the object name of the button to
    // click, and the GBK text the box must show.
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("the stock refresh's closing message")
        << 1 << QString::fromUtf8("按钮刷新库存") << GBK("库存更新完毕！");
    QTest::newRow("the stock refresh's message on an empty table")
        << 0 << QString::fromUtf8("按钮刷新库存") << GBK("亲，还没有数据呢，不用刷新库存了！");
    QTest::newRow("the zero-stock filter's message on an empty table")
        << 0 << QString::fromUtf8("按钮过滤") << GBK("亲，还没有数据呢，不用过滤了！");
}

void TestWindowJobs::aJobsClosingMessageLetsTheNextJobRun()
{
    QFETCH(int, rows);
    QFETCH(QString, button);
    QFETCH(QByteArray, message);
    MainWindow &window = openWindow();
    // A row without an address: its stock is read from an empty page at once.
    window.itemTable().setRowCount(rows + 1);
    window.findChild<QPushButton *>(button)->click();
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = openMessageBox(&window)));
    QCOMPARE(box->text(), text(message));

    std::atomic<bool> nextRan{false};
    window.startJob([&](const CancelToken &) { nextRan = true; });
    QTRY_VERIFY(nextRan);
    QTRY_COMPARE(window.jobs().pendingCount(), 0);
    // The box is still open after the next job has run and the queue has emptied, so an open box
    // does not hold back later jobs.
    QVERIFY(box->isVisible());

    // Closing the window closes the box left open, and a box asked for later never opens.
    QPointer<QMessageBox> open(box);
    window.close();
    QVERIFY(!window.isVisible());
    // Either outcome counts here: the box may be deleted or only hidden.
    QTRY_VERIFY(!open || !open->isVisible());
    // processEvents delivers any message queued from this call before the check, so a box that
    // opened late would be caught.
    window.port().showClosingMessage({.kind = JobMessage::StockRefreshed});
    QCoreApplication::processEvents();
    QVERIFY(!openMessageBox(&window));
}

void TestWindowJobs::jobWritesReachLabelAndProgress_data()
{
    // A position is clamped to the bar's 0 to 100 range: 42 stays 42, 150 becomes 100 and -5
    // becomes 0. The 1 << 40 case has low 32 bits of zero, so it shows 100 only if the clamp acts
    // on the 64-bit value before any narrowing.
    QTest::addColumn<long long>("position");
    QTest::addColumn<int>("shown");
    QTest::newRow("a position inside the range is shown as it is") << 42LL << 42;
    QTest::newRow("a position above the range is shown full") << 150LL << 100;
    QTest::newRow("a negative position is shown empty") << -5LL << 0;
    QTest::newRow("a huge position is shown full") << (1LL << 40) << 100;
}

void TestWindowJobs::jobWritesReachLabelAndProgress()
{
    QFETCH(long long, position);
    QFETCH(int, shown);
    MainWindow &window = openWindow();
    // Starting from 7 makes every expected value, 0 included, a real change that only the job's
    // write can bring about.
    control<QProgressBar>("进度条1")->setValue(7);
    window.startJob([&window, position](const CancelToken &) {
        window.port().setStatus({JobStatus::Collecting});
        window.port().setProgress(position);
    });
    QTRY_COMPARE(control<QProgressBar>("进度条1")->value(), shown);
    QCOMPARE(control<QLabel>("标签秒杀统计")->text(), text(GBK("数据载入中...")));
}

void TestWindowJobs::gridMirrorsRowsAppendedInOneStep()
{
    MainWindow &window = openWindow();
    QAbstractItemModel *model = window.grid()->model();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    // The writer is a plain thread, not a job. After the join, the rows reach the model only
    // through the grid's own update path, which QTRY_COMPARE waits for.
    std::thread writer([&] {
        window.itemTable().writeHeader();
        appendRows(window.itemTable(), 5000);
    });
    writer.join();
    QTRY_COMPARE(model->rowCount(), 5000);
    // The rows enter the view in a few runs (one per replay slice), not one by one.
    QVERIFY2(inserted.count() < 50, qPrintable(QString::number(inserted.count())));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), text(GBK("名称")));
    // Table column 0 shows up as the model's vertical header, and the header values are checked
    // together with the fixed column widths and the hidden column 7.
    QCOMPARE(model->headerData(4999, Qt::Vertical).toString(), QString("7:00"));
    QCOMPARE(model->index(4999, 1).data().toString(), text(GBK("商品4999")));
    QCOMPARE(window.grid()->columnWidth(1), 360);
    QCOMPARE(window.grid()->columnWidth(7), 0);
    QCOMPARE(window.grid()->verticalHeader()->width(), 45);
}

void TestWindowJobs::gridMirrorsAJobThatAppendsAndDeletes()
{
    MainWindow &window = openWindow();
    ItemTable &table = window.itemTable();
    window.startJob([&table](const CancelToken &) {
        table.resetTable();
        table.setRowCount(1);
        table.writeHeader();
        for (int i = 0; i < 4000; ++i) {
            appendRows(table, 1);
            if (i % 10 == 9)
                table.deleteRow(table.rowCount() - 5);
            if (i % 100 == 0)
                std::this_thread::yield();
        }
        for (int row = 1; row < table.rowCount(); row += 3)
            table.setCell(row, 5, "0");
    });
    QTRY_COMPARE_WITH_TIMEOUT(window.jobs().pendingCount(), 0, 10000);
    // The job has finished, but its changes may still be queued for the model, so the comparison
    // waits until none remain.
    QTRY_VERIFY(!window.grid()->itemModel()->hasPendingChanges());
    const auto rows = table.snapshot();
    QAbstractItemModel *model = window.grid()->model();
    // The snapshot includes the header at index 0, so snapshot row r maps to model row r - 1, with
    // column 0 compared against the vertical header.
    QCOMPARE(model->rowCount(), int(rows.size()) - 1);
    for (int r = 1; r < int(rows.size()); ++r) {
        QCOMPARE(model->headerData(r - 1, Qt::Vertical).toString(), text(rows[r][0]));
        for (int c = 1; c < ItemTable::ColumnCount; ++c)
            QCOMPARE(model->index(r - 1, c).data().toString(), text(rows[r][c]));
    }
}

// Only moves made through the grid emit cursorChanged. A job deleting rows or resetting the table
// shifts or clears the current index without emitting it, which keeps the count at 2 throughout.
void TestWindowJobs::userMovesRaiseCursorChangedProgramMovesDoNot()
{
    MainWindow &window = openWindow();
    ItemTable &table = window.itemTable();
    appendRows(table, 4); // rows 0-4
    ItemGrid *grid = window.grid();
    QTRY_COMPARE(grid->model()->rowCount(), 4);
    QSignalSpy changed(grid, &ItemGrid::cursorChanged);

    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(2, 2)); // table row 3
    QTest::keyClick(grid, Qt::Key_Down);               // table row 4
    // Both setCurrentIndex and the Down key count as user moves, one signal each.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(table.cursorRow(), 4);
    QCOMPARE(table.cursorColumn(), 2);

    // A job deletes rows under the cursor: the grid follows the table, silently.
    window.startJob([&table](const CancelToken &) { table.deleteRow(2); });
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    // Deleting table row 2, which is above the cursor at row 4, moves the cursor to row 3, which
    // is model row 2.
    QCOMPARE(table.cursorRow(), 3);
    QCOMPARE(grid->currentIndex(), grid->model()->index(2, 2));
    window.startJob([&table](const CancelToken &) { table.deleteRow(1); });
    QTRY_COMPARE(grid->model()->rowCount(), 2);
    // Deleting row 1 moves the cursor to table row 2, which is model row 1.
    QCOMPARE(table.cursorRow(), 2);
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, 2));
    window.startJob([&table](const CancelToken &) {
        // Leaving only the header row empties the model and leaves no valid current index.
        table.resetTable();
        table.setRowCount(1);
    });
    QTRY_COMPARE(grid->model()->rowCount(), 0);
    QVERIFY(!grid->currentIndex().isValid());
    QCOMPARE(changed.count(), 2);
}

QTEST_MAIN(TestWindowJobs)
#include "test_windowjobs.moc"
