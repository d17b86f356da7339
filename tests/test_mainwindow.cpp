#include "collect/FeedTable.h"
#include "core/Gbk.h"
#include "core/WindowPort.h"
#include "reminder/Clock.h"
#include "ui/BalloonTip.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

QString text(const QByteArray &gbk)
{
    return gbkToUnicode(gbk);
}

// An index page that holds every request until the test lets it go (or a minute passes), and
// counts how many it holds at once.
class HoldingServer
{
public:
    HoldingServer()
    {
        m_server.Get("/", [this](const httplib::Request &, httplib::Response &response) {
            std::unique_lock lock(m_mutex);
            ++m_requests;
            m_maxHeld = std::max(m_maxHeld, ++m_held);
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_open; });
            --m_held;
            response.set_content("", "text/html");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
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
    int maxHeld()
    {
        std::lock_guard lock(m_mutex);
        return m_maxHeld;
    }
    bool released()
    {
        std::lock_guard lock(m_mutex);
        return m_open;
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

QMessageBox *openMessageBox(QWidget *window)
{
    for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

// Typing as an input method delivers it: one key event carrying the whole text.
void typeText(QWidget *widget, const QString &typed)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
    QApplication::sendEvent(widget, &press);
}

class FixedClock : public Clock
{
public:
    explicit FixedClock(QDateTime now) : m_now(std::move(now)) {}
    QDateTime now() const override { return m_now; }

private:
    QDateTime m_now;
};

void appendRows(ItemTable &table, int count)
{
    for (int i = 0; i < count; ++i) {
        const int row = table.rowCount();
        table.insertRow(QByteArray::number(i % 24) + ":00", row);
        table.setCell(row, 1, GBK("商品") + QByteArray::number(i));
        table.setCell(row, 5, QByteArray::number(i * 7));
    }
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsStandWhereTheyBelong_data();
    void controlsStandWhereTheyBelong();
    void windowOpensWithItsStartingStates();
    void windowOpensCentredWithItsOuterSize();
    void clockShowsTheTimeAfterHalfASecond();
    void offersStartingTogetherAlertOncePerTick();
    void radioButtonsFormOneGroup();
    void comboIndexesFollowTheUser();
    void escapeClosesTheWindow_data();
    void escapeClosesTheWindow();
    void escapeEndsACellEditInstead();
    void refreshReturnsAtOnceWhileTheClockTicks();
    void aSecondClickWaitsForTheRunningJob();
    void closingCancelsTheRunningCollection();
    void messageBoxFromAJobLeavesTheWindowUsable();
    void closingReleasesAJobWaitingForItsMessage();
    void aJobsClosingMessageLetsTheNextJobRun_data();
    void aJobsClosingMessageLetsTheNextJobRun();
    void jobWritesReachLabelAndProgress_data();
    void jobWritesReachLabelAndProgress();
    void gridMirrorsRowsAppendedInOneStep();
    void gridMirrorsAJobThatAppendsAndDeletes();
    void userMovesRaiseCursorChangedProgramMovesDoNot();
    void headerClickPutsTheCursorOnTheFirstDataCell();
    void userEditIsWrittenToTheTable();
    void tabVisitsEveryControlInTurn();
    void valuesStayReadableUnderADarkTheme_data();
    void valuesStayReadableUnderADarkTheme();

private:
    MainWindow &openWindow(const QByteArray &indexUrl = "http://127.0.0.1:9/");
    template <class T> T *control(const char *name)
    {
        return m_window->findChild<T *>(QString::fromUtf8(name));
    }

    std::unique_ptr<FeedTable> m_feeds;
    std::unique_ptr<MainWindow> m_window;
};

void TestMainWindow::init()
{
    m_feeds = std::make_unique<FeedTable>();
}

void TestMainWindow::cleanup()
{
    QApplication::setPalette(QPalette());
    m_window.reset();
    m_feeds.reset();
}

MainWindow &TestMainWindow::openWindow(const QByteArray &indexUrl)
{
    m_window =
        std::make_unique<MainWindow>(*m_feeds, MainWindow::Addresses{indexUrl, "https://velmo.example/"});
    m_window->show();
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window.get()))
        qWarning("window not active");
    return *m_window;
}

void TestMainWindow::controlsStandWhereTheyBelong_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");

    struct Row
    {
        const char *sentence, *name, *kind, *parent;
        QRect place;
        QByteArray caption;
    };
    const Row rows[] = {
        {"the grid fills the left", "高级表格1", "ItemGrid", "", {12, 9, 648, 527}, {}},
        {"the source filter radio", "单选框来源过滤", "QRadioButton", "", {17, 541, 80, 24}, GBK("来源过滤")},
        {"the source combo", "组合框来源", "QComboBox", "", {88, 543, 100, 20}, GBK("全部")},
        {"the price filter radio", "单选框价格过滤", "QRadioButton", "", {204, 541, 80, 24}, GBK("价格过滤")},
        {"the price combo", "组合框价格", "QComboBox", "", {277, 543, 100, 20}, GBK("全部")},
        {"the zero-stock button",
         "按钮过滤",
         "QPushButton",
         "",
         {476, 543, 112, 20},
         GBK("过滤库存为0的数据")},
        {"the stock button", "按钮刷新库存", "QPushButton", "", {594, 543, 62, 20}, GBK("刷新库存")},
        {"the progress bar", "进度条1", "QProgressBar", "", {672, 548, 192, 16}, {}},
        {"the right-hand panel", "分组框1", "QGroupBox", "", {666, 2, 212, 542}, {}},
        {"the picture box", "图片框1", "QLabel", "分组框1", {12, 13, 191, 161}, {}},
        {"the QR-code box", "图片框二维码", "QLabel", "分组框1", {41, 178, 140, 140}, {}},
        {"the price label", "标签1", "QLabel", "分组框1", {5, 322, 80, 24}, GBK("秒 杀 价：")},
        {"the price edit", "编辑框秒杀价", "QLineEdit", "分组框1", {69, 324, 132, 20}, {}},
        {"the regular price label", "标签4", "QLabel", "分组框1", {5, 346, 80, 24}, GBK("原    价：")},
        {"the regular price edit", "编辑框原价", "QLineEdit", "分组框1", {69, 348, 132, 20}, {}},
        {"the stock label", "标签2", "QLabel", "分组框1", {5, 369, 80, 24}, GBK("总 库 存：")},
        {"the stock edit", "编辑框总库存", "QLineEdit", "分组框1", {69, 371, 132, 20}, {}},
        {"the start time label", "标签3", "QLabel", "分组框1", {5, 394, 80, 24}, GBK("秒杀时间：")},
        {"the start time edit", "编辑框秒杀时间", "QLineEdit", "分组框1", {69, 396, 132, 20}, {}},
        {"the address label", "标签5", "QLabel", "分组框1", {6, 418, 80, 24}, GBK("秒杀地址：")},
        {"the address edit", "编辑框秒杀地址", "QLineEdit", "分组框1", {70, 419, 132, 20}, {}},
        {"the refresh button", "按钮刷新", "QPushButton", "分组框1", {11, 442, 80, 22}, GBK("刷新")},
        {"the view button", "按钮查看物品", "QPushButton", "分组框1", {99, 442, 80, 22}, GBK("查看物品")},
        {"the link button", "按钮Link", "QPushButton", "分组框1", {187, 442, 16, 48}, GBK("&A")},
        {"the text export button", "按钮导出", "QPushButton", "分组框1", {11, 468, 80, 22}, GBK("导出txt")},
        {"the HTML export button",
         "按钮导出HTML",
         "QPushButton",
         "分组框1",
         {100, 468, 80, 22},
         GBK("导出HTML")},
        {"the reminder check box", "提醒选择框", "QCheckBox", "分组框1", {73, 491, 80, 24}, GBK("到点提醒")},
        {"the count label", "标签秒杀统计", "QLabel", "分组框1", {10, 515, 192, 16}, {}},
    };
    for (const Row &row : rows)
        QTest::newRow(row.sentence) << QString::fromUtf8(row.name) << row.kind
                                    << QString::fromUtf8(row.parent) << row.place << text(row.caption);
}

void TestMainWindow::controlsStandWhereTheyBelong()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    openWindow();
    auto *widget = m_window->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->metaObject()->className(), kind);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    if (parent.isEmpty())
        QCOMPARE(widget->parentWidget(), m_window->centralWidget());
    QCOMPARE(widget->geometry(), place);
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        QCOMPARE(combo->currentText(), caption);
    else if (!qobject_cast<QProgressBar *>(widget) && widget->property("text").isValid())
        QCOMPARE(widget->property("text").toString(), caption);
}

void TestMainWindow::windowOpensWithItsStartingStates()
{
    MainWindow &window = openWindow();
    QCOMPARE(window.windowTitle(), QString("Tessarine Powered By Velmo!"));
    QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(MainWindow::programIcon().availableSizes().contains(QSize(128, 128)));

    QVERIFY(!control<QRadioButton>("单选框来源过滤")->isChecked());
    QVERIFY(control<QRadioButton>("单选框价格过滤")->isChecked());
    QCOMPARE(control<QComboBox>("组合框来源")->count(), 5);
    QCOMPARE(control<QComboBox>("组合框价格")->itemText(2), text(GBK("非1元秒杀")));
    QVERIFY(control<QComboBox>("组合框来源")->isEditable());
    QVERIFY(control<QCheckBox>("提醒选择框")->isChecked());
    QVERIFY(control<QLabel>("标签秒杀统计")->text().isEmpty());
    auto *progress = control<QProgressBar>("进度条1");
    QCOMPARE(progress->minimum(), 0);
    QCOMPARE(progress->maximum(), 100);
    QCOMPARE(progress->value(), 0);

    QCOMPARE(window.paneText(0), text(GBK("系统时间")));
    QCOMPARE(window.paneText(1), QString("Version: 1.6 <20140606>"));
    QVERIFY(window.paneText(2).contains("Velmo"));
    auto *bar = control<QStatusBar>("状态条1");
    QCOMPARE(bar->height(), 20);
    QCOMPARE(bar->width(), window.width());
    auto *clock = control<QTimer>("时钟1");
    QCOMPARE(clock->interval(), 500);
    QVERIFY(clock->isActive());

    const WindowPort &port = window.port();
    QVERIFY(!port.sourceFilterChecked());
    QVERIFY(port.priceFilterChecked());
    QCOMPARE(port.sourceIndex(), 0);
    QCOMPARE(port.priceIndex(), 0);

    // The grid holds its blank header row alone.
    ItemGrid *grid = window.grid();
    QCOMPARE(grid->model()->rowCount(), 0);
    QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 24);
    QCOMPARE(grid->columnWidth(1), 60);
}

void TestMainWindow::windowOpensCentredWithItsOuterSize()
{
    MainWindow &window = openWindow();
    QTRY_COMPARE(window.frameGeometry().size(), QSize(893, 619));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(window.frameGeometry().top(), screen.top() + (screen.height() - 619) / 2);
    // The offscreen screen is narrower than the window; where it fits it is centred across too.
    if (screen.width() >= 893)
        QCOMPARE(window.frameGeometry().left(), screen.left() + (screen.width() - 893) / 2);
}

void TestMainWindow::clockShowsTheTimeAfterHalfASecond()
{
    MainWindow &window = openWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window.paneText(0) != text(GBK("系统时间")), 20000);
    QVERIFY(window.paneText(0).startsWith(text(GBK("系统时间："))));
    QCOMPARE(window.paneText(1), QString("Version: 1.6 <20140606>"));
}

void TestMainWindow::offersStartingTogetherAlertOncePerTick()
{
    MainWindow &window = openWindow();
    control<QTimer>("时钟1")->stop();
    const FixedClock clock(QDateTime(QDate(2014, 6, 6), QTime(9, 55)));
    window.setClock(clock);
    constexpr int Together = 20000;
    ItemTable &table = window.itemTable();
    table.setRowCount(Together + 2);
    for (int row = 1; row <= Together; ++row)
        table.setCell(row, 0, "10:00");
    table.setCell(Together + 1, 0, "10:01");
    QSignalSpy alerted(&window, &MainWindow::alerted);

    // Both ticks of the alerting second alert, each once for all its rows.
    window.onClockTick();
    window.onClockTick();
    QCOMPARE(alerted.count(), 2);
    for (const QList<QVariant> &tick : alerted)
        QCOMPARE(tick.at(0).value<QByteArrayList>(), QByteArrayList(Together, "10:00"));
    auto *balloon = window.findChild<BalloonTip *>("气球提示框1");
    QVERIFY(balloon->isVisible());
    QCOMPARE(balloon->text(), text(GBK("注意，还有５分钟就有秒杀了")));
}

void TestMainWindow::radioButtonsFormOneGroup()
{
    MainWindow &window = openWindow();
    auto *source = control<QRadioButton>("单选框来源过滤");
    auto *price = control<QRadioButton>("单选框价格过滤");
    QTest::mouseClick(source, Qt::LeftButton);
    QVERIFY(source->isChecked());
    QVERIFY(!price->isChecked());
    QVERIFY(window.port().sourceFilterChecked());
    QVERIFY(!window.port().priceFilterChecked());
    QTest::mouseClick(price, Qt::LeftButton);
    QVERIFY(!source->isChecked());
    QVERIFY(price->isChecked());
    QVERIFY(!window.port().sourceFilterChecked());
    QVERIFY(window.port().priceFilterChecked());
}

void TestMainWindow::comboIndexesFollowTheUser()
{
    MainWindow &window = openWindow();
    auto *source = control<QComboBox>("组合框来源");
    source->setCurrentIndex(3);
    QCOMPARE(window.port().sourceIndex(), 3);
    // Typing an item's text selects it; any other text selects nothing.
    source->lineEdit()->clear();
    typeText(source->lineEdit(), text(GBK("天猫")));
    QCOMPARE(window.port().sourceIndex(), 2);
    QTest::keyClicks(source->lineEdit(), "x");
    QCOMPARE(window.port().sourceIndex(), -1);
    // Picking the item that was selected before the typing selects it again.
    source->setCurrentIndex(2);
    emit source->activated(2);
    QCOMPARE(window.port().sourceIndex(), 2);
    control<QComboBox>("组合框价格")->setCurrentIndex(1);
    QCOMPARE(window.port().priceIndex(), 1);
}

void TestMainWindow::escapeClosesTheWindow_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("with the focus on a button") << QString::fromUtf8("按钮刷新");
    QTest::newRow("with the focus on the grid") << QString::fromUtf8("高级表格1");
    QTest::newRow("with the focus on an edit box") << QString::fromUtf8("编辑框秒杀价");
    QTest::newRow("with the focus on the check box") << QString::fromUtf8("提醒选择框");
}

void TestMainWindow::escapeClosesTheWindow()
{
    QFETCH(QString, focus);
    MainWindow &window = openWindow();
    auto *widget = window.findChild<QWidget *>(focus);
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

void TestMainWindow::escapeEndsACellEditInstead()
{
    MainWindow &window = openWindow();
    appendRows(window.itemTable(), 2);
    ItemGrid *grid = window.grid();
    QTRY_COMPARE(grid->model()->rowCount(), 2);
    const QModelIndex cell = grid->model()->index(0, 1);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    QWidget *editor = grid->indexWidget(cell) ? grid->indexWidget(cell) : QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit *>(editor));
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(window.isVisible());
    QTest::keyClick(grid, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

void TestMainWindow::refreshReturnsAtOnceWhileTheClockTicks()
{
    HoldingServer server;
    openWindow(server.url());
    QSignalSpy ticks(control<QTimer>("时钟1"), &QTimer::timeout);
    control<QPushButton>("按钮刷新")->click();
    // The click came back while the index page is still held by the server.
    QTRY_COMPARE(server.requests(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, 20000);
    QVERIFY(!server.released());
    QCOMPARE(m_window->jobs().pendingCount(), 1);
    server.release();
    QTRY_COMPARE(m_window->jobs().pendingCount(), 0);
}

void TestMainWindow::aSecondClickWaitsForTheRunningJob()
{
    HoldingServer server;
    openWindow(server.url());
    auto *refresh = control<QPushButton>("按钮刷新");
    refresh->click();
    QTRY_COMPARE(server.requests(), 1);
    refresh->click();
    QCOMPARE(m_window->jobs().pendingCount(), 2);
    QTest::qWait(200);
    QCOMPARE(server.requests(), 1);
    server.release();
    QTRY_COMPARE(m_window->jobs().pendingCount(), 0);
    QCOMPARE(server.requests(), 2);
    QCOMPARE(server.maxHeld(), 1);
}

void TestMainWindow::closingCancelsTheRunningCollection()
{
    HoldingServer server;
    MainWindow &window = openWindow(server.url());
    control<QPushButton>("按钮刷新")->click();
    control<QPushButton>("按钮刷新库存")->click();
    QTRY_COMPARE(server.requests(), 1);
    window.close();
    // The held fetch was aborted, not answered, and the queued job never ran.
    QVERIFY(!server.released());
    QCOMPARE(window.jobs().pendingCount(), 0);
    QVERIFY(!window.isVisible());
}

void TestMainWindow::messageBoxFromAJobLeavesTheWindowUsable()
{
    MainWindow &window = openWindow();
    std::atomic<bool> answered{false};
    window.startJob([&](const CancelToken &) {
        window.port().showMessage(GBK("库存刷新完毕"));
        answered = true;
    });
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = openMessageBox(&window)));
    QCOMPARE(box->windowTitle(), text(GBK("信息：")));
    QCOMPARE(box->text(), text(GBK("库存刷新完毕")));
    QCOMPARE(box->icon(), QMessageBox::NoIcon);
    QCOMPARE(box->buttons().size(), 1);
    QVERIFY(!box->isModal());
    QVERIFY(!QApplication::activeModalWidget());

    // The window goes on working while the job waits.
    auto *source = control<QRadioButton>("单选框来源过滤");
    QTest::mouseClick(source, Qt::LeftButton);
    QVERIFY(source->isChecked());
    QTest::qWait(100);
    QVERIFY(!answered);

    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(answered);
}

void TestMainWindow::closingReleasesAJobWaitingForItsMessage()
{
    MainWindow &window = openWindow();
    std::atomic<bool> returned{false};
    window.startJob([&](const CancelToken &) {
        window.port().showMessage(GBK("没有数据"));
        returned = true;
    });
    QTRY_VERIFY(openMessageBox(&window));
    window.close();
    QVERIFY(returned);
    QVERIFY(!openMessageBox(&window));
    // A message asked for after the close returns at once and shows nothing.
    window.port().showMessage(GBK("没有数据"));
}

void TestMainWindow::aJobsClosingMessageLetsTheNextJobRun_data()
{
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

void TestMainWindow::aJobsClosingMessageLetsTheNextJobRun()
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
    QVERIFY(box->isVisible());

    // Closing the window closes the box left open.
    QPointer<QMessageBox> open(box);
    window.close();
    QVERIFY(!window.isVisible());
    QTRY_VERIFY(!open || !open->isVisible());
}

void TestMainWindow::jobWritesReachLabelAndProgress_data()
{
    QTest::addColumn<long long>("position");
    QTest::addColumn<int>("shown");
    QTest::newRow("a position inside the range is shown as it is") << 42LL << 42;
    QTest::newRow("a position above the range is shown full") << 150LL << 100;
    QTest::newRow("a negative position is shown empty") << -5LL << 0;
    QTest::newRow("a huge position is shown full") << (1LL << 40) << 100;
}

void TestMainWindow::jobWritesReachLabelAndProgress()
{
    QFETCH(long long, position);
    QFETCH(int, shown);
    MainWindow &window = openWindow();
    control<QProgressBar>("进度条1")->setValue(7);
    window.startJob([&window, position](const CancelToken &) {
        window.port().setStatusLabel(GBK("数据载入中..."));
        window.port().setProgress(position);
    });
    QTRY_COMPARE(control<QProgressBar>("进度条1")->value(), shown);
    QCOMPARE(control<QLabel>("标签秒杀统计")->text(), text(GBK("数据载入中...")));
}

void TestMainWindow::gridMirrorsRowsAppendedInOneStep()
{
    MainWindow &window = openWindow();
    QAbstractItemModel *model = window.grid()->model();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    std::thread writer([&] {
        window.itemTable().writeHeader();
        appendRows(window.itemTable(), 5000);
    });
    writer.join();
    QTRY_COMPARE(model->rowCount(), 5000);
    // The rows enter the view in a few runs (one per replay slice), not one by one.
    QVERIFY2(inserted.count() < 50, qPrintable(QString::number(inserted.count())));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), text(GBK("名称")));
    QCOMPARE(model->headerData(4999, Qt::Vertical).toString(), QString("7:00"));
    QCOMPARE(model->index(4999, 1).data().toString(), text(GBK("商品4999")));
    QCOMPARE(window.grid()->columnWidth(1), 360);
    QCOMPARE(window.grid()->columnWidth(7), 0);
    QCOMPARE(window.grid()->verticalHeader()->width(), 45);
}

void TestMainWindow::gridMirrorsAJobThatAppendsAndDeletes()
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
    QTRY_VERIFY(!window.grid()->itemModel()->hasPendingChanges());
    const auto rows = table.snapshot();
    QAbstractItemModel *model = window.grid()->model();
    QCOMPARE(model->rowCount(), int(rows.size()) - 1);
    for (int r = 1; r < int(rows.size()); ++r) {
        QCOMPARE(model->headerData(r - 1, Qt::Vertical).toString(), text(rows[r][0]));
        for (int c = 1; c < ItemTable::ColumnCount; ++c)
            QCOMPARE(model->index(r - 1, c).data().toString(), text(rows[r][c]));
    }
}

void TestMainWindow::userMovesRaiseCursorChangedProgramMovesDoNot()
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
    QCOMPARE(changed.count(), 2);
    QCOMPARE(table.cursorRow(), 4);
    QCOMPARE(table.cursorColumn(), 2);

    // A job deletes rows under the cursor: the grid follows the table, silently.
    window.startJob([&table](const CancelToken &) { table.deleteRow(2); });
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(table.cursorRow(), 3);
    QCOMPARE(grid->currentIndex(), grid->model()->index(2, 2));
    window.startJob([&table](const CancelToken &) { table.deleteRow(1); });
    QTRY_COMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(table.cursorRow(), 2);
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, 2));
    window.startJob([&table](const CancelToken &) {
        table.resetTable();
        table.setRowCount(1);
    });
    QTRY_COMPARE(grid->model()->rowCount(), 0);
    QVERIFY(!grid->currentIndex().isValid());
    QCOMPARE(changed.count(), 2);
}

void TestMainWindow::headerClickPutsTheCursorOnTheFirstDataCell()
{
    MainWindow &window = openWindow();
    appendRows(window.itemTable(), 3);
    ItemGrid *grid = window.grid();
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    QSignalSpy changed(grid, &ItemGrid::cursorChanged);
    QHeaderView *columns = grid->horizontalHeader();
    QTest::mouseClick(columns->viewport(), Qt::LeftButton, {},
                      QPoint(columns->sectionViewportPosition(3) + 5, columns->height() / 2));
    QCOMPARE(grid->currentIndex(), grid->model()->index(0, 3));
    QHeaderView *rows = grid->verticalHeader();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      QPoint(rows->width() / 2, rows->sectionViewportPosition(2) + 5));
    QCOMPARE(grid->currentIndex(), grid->model()->index(2, 1));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(window.itemTable().cursorRow(), 3);
    QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 1);
}

void TestMainWindow::userEditIsWrittenToTheTable()
{
    MainWindow &window = openWindow();
    appendRows(window.itemTable(), 2);
    ItemGrid *grid = window.grid();
    QTRY_COMPARE(grid->model()->rowCount(), 2);
    QVERIFY(grid->model()->setData(grid->model()->index(1, 5), text(GBK("库存很多"))));
    QCOMPARE(window.itemTable().getCell(2, 5), std::optional<QByteArray>(GBK("库存很多")));
    QVERIFY(!(grid->model()->flags(grid->model()->index(1, 0)) & Qt::ItemIsEditable));
}

// The control a focused widget belongs to: an editable combo box's line edit is its combo box.
QString focusedControl()
{
    for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (!widget->objectName().isEmpty())
            return widget->objectName();
    }
    return {};
}

void TestMainWindow::tabVisitsEveryControlInTurn()
{
    MainWindow &window = openWindow();
    appendRows(window.itemTable(), 3);
    ItemGrid *grid = window.grid();
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(1, 2));
    QSignalSpy changed(grid, &ItemGrid::cursorChanged);
    const QStringList order = {
        "高级表格1",    "单选框来源过滤", "组合框来源",   "组合框价格",     "按钮过滤",       "按钮刷新库存",
        "编辑框秒杀价", "编辑框原价",     "编辑框总库存", "编辑框秒杀时间", "编辑框秒杀地址", "按钮刷新",
        "按钮查看物品", "按钮Link",       "按钮导出",     "按钮导出HTML",   "提醒选择框",     "高级表格1"};
    // The two radio buttons are one stop; the arrow keys move between them.
    QStringList visited = {focusedControl()};
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << focusedControl();
    }
    QCOMPARE(visited, order);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, 2));
}

QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, QColor(230, 230, 230));
    return dark;
}

// Pixels of the text colour in the middle of a box, away from its frame.
int darkPixelsInTheMiddle(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    const QRect middle(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2);
    int dark = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        for (int x = middle.left(); x <= middle.right(); ++x)
            dark += QColor(image.pixel(x, y)).lightness() < 100;
    }
    return dark;
}

void TestMainWindow::valuesStayReadableUnderADarkTheme_data()
{
    QTest::addColumn<bool>("darkAtStart");
    QTest::newRow("the desktop is dark when the window opens") << true;
    QTest::newRow("the desktop turns dark while the window is open") << false;
}

void TestMainWindow::valuesStayReadableUnderADarkTheme()
{
    QFETCH(bool, darkAtStart);
    if (darkAtStart)
        QApplication::setPalette(darkPalette());
    MainWindow &window = openWindow();
    if (!darkAtStart)
        QApplication::setPalette(darkPalette());
    QTRY_COMPARE(control<QLabel>("标签1")->palette().color(QPalette::WindowText), QColor(230, 230, 230));
    for (const char *name :
         {"编辑框秒杀价", "编辑框原价", "编辑框总库存", "编辑框秒杀时间", "编辑框秒杀地址"}) {
        auto *edit = control<QLineEdit>(name);
        edit->setText("8888888888888");
        QCOMPARE(edit->palette().color(QPalette::Base), QColor(Qt::white));
        QVERIFY2(edit->palette().color(QPalette::Text).lightness() < 80, name);
        QVERIFY2(edit->palette().color(QPalette::PlaceholderText).lightness() < 200, name);
        QVERIFY2(darkPixelsInTheMiddle(edit) > 20, name);
    }

    appendRows(window.itemTable(), 2);
    ItemGrid *grid = window.grid();
    QTRY_COMPARE(grid->model()->rowCount(), 2);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTest::keyClick(grid, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->palette().color(QPalette::Base), QColor(Qt::white));
    QVERIFY(editor->palette().color(QPalette::Text).lightness() < 80);
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
