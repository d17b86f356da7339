// 我的清单 on the offscreen platform: its entries in start order with countdowns, the started ones
// below in grey, what a screen reader hears, the entry's menu and keys, and whether it was open.
#include "ModelColumn.h"
#include "OpenedUrls.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "maintain/RestockWatch.h"
#include "reminder/Clock.h"
#include "ui/ShopperListController.h"
#include "ui/ShopperListModel.h"
#include "ui/ShopperListWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>

#include <memory>

using Entry = ShopperList::Entry;

namespace {

// The fixed day every test runs on, so start texts read 12月17日.
const QDate Today(2026, 12, 17);

// Builds an entry whose address depends only on n; price and stock are the same for every entry,
// so any row can be checked for them.
Entry offer(int n, const QByteArray &time, const QByteArray &name)
{
    Entry entry;
    entry.address = "https://item.example/" + QByteArray::number(n) + ".htm";
    entry.time = time;
    entry.name = name;
    entry.price = GBK("￥9.90");
    entry.stock = "5";
    return entry;
}

} // namespace

class TestShopperListWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void countdownsReadAsTheShopperSaysThem_data();
    void countdownsReadAsTheShopperSaysThem();
    void entriesStandInStartOrderWithStartedOnesBelowInGrey();
    void aStartPassingMovesItsRowsBelowKeepingCursorAndScroll_data();
    void aStartPassingMovesItsRowsBelowKeepingCursorAndScroll();
    void eachRowTellsAScreenReaderItsStartCountdownAndName();
    void outsideTextsArePlainAndWhole();
    void theMenuActsOnTheEntry();
    void enterOpensAndDeleteTakesOff();
    void aStartedEntryCannotOpenAtItsStart();
    void theWindowRemembersWhetherItWasOpen();
    void startedRowsStayReadableInADarkPalette();

private:
    void chooseFromMenu(const QString &entry);

    // Holds the window's state file in theWindowRemembersWhetherItWasOpen.
    QTemporaryDir m_dir;
    ItemTable m_table;
    // Clock shared with the controller; tests move it and then call tick so the window recomputes
    // countdowns and order.
    FixedClock m_clock;
    std::unique_ptr<RestockWatch> m_watch;
    std::unique_ptr<ShopperListController> m_lists;
    std::unique_ptr<ShopperListWindow> m_window;
    // Receives https URLs in place of the desktop handler, so opening a page is recorded instead
    // of launched.
    OpenedUrls m_opened;
};

void TestShopperListWindow::init()
{
    m_clock.set(QDateTime(Today, QTime(9, 30)));
    m_watch = std::make_unique<RestockWatch>(
        m_table, [](const std::vector<RestockWatch::Restock> &) {}, std::chrono::hours(1));
    m_lists = std::make_unique<ShopperListController>(*m_watch);
    m_lists->setClock(m_clock);
    // Chosen while they were still to come.
    m_clock.set(QDateTime(Today, QTime(8, 0)));
    m_lists->setChosen(offer(1, "10:00", GBK("十点的商品")), true);
    m_lists->setChosen(offer(2, "9:00", GBK("九点的商品")), true);
    m_lists->setChosen(offer(3, "9:45", GBK("九点三刻的商品")), true);
    // An entry watched for restock with no time; it is listed last, with no start time.
    m_lists->setWatched(offer(4, "", GBK("没有时间的商品")), true);
    // Back at 9:30, the 9:00 entry has started 30 minutes ago, and 9:45 and 10:00 are 15 and 30
    // minutes away.
    m_clock.set(QDateTime(Today, QTime(9, 30)));
    m_window = std::make_unique<ShopperListWindow>(*m_lists);
    m_window->open();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Routes https openings to m_opened's open slot after the window is up, so only the tests' own
    // openings are recorded.
    QDesktopServices::setUrlHandler("https", &m_opened, "open");
    m_opened.urls.clear();
}

// Restores the default https handling, then drops the window before the controller and the
// controller before the watch, the reverse of how each is built on the one before.
void TestShopperListWindow::cleanup()
{
    QDesktopServices::unsetUrlHandler("https");
    m_window.reset();
    m_lists.reset();
    m_watch.reset();
}

void TestShopperListWindow::countdownsReadAsTheShopperSaysThem_data()
{
    // secondsLeft is the start minus now; zero and below count as started.
    QTest::addColumn<int>("secondsLeft");
    QTest::addColumn<QString>("text");
    // 272 seconds are 4 minutes 32 seconds; under an hour both are shown.
    QTest::newRow("minutes and seconds under an hour") << 272 << QStringLiteral("还有 4 分 32 秒");
    QTest::newRow("seconds alone under a minute") << 32 << QStringLiteral("还有 32 秒");
    // 7500 seconds are 2 hours 5 minutes; from an hour on the seconds are dropped.
    QTest::newRow("hours and minutes from an hour on") << 7500 << QStringLiteral("还有 2 小时 5 分");
    // With 0 seconds left the start has already come, shown as 0 minutes since.
    QTest::newRow("the start second itself has started") << 0 << QStringLiteral("已开始 0 分");
    // 200 seconds past the start are 3 minutes 20 seconds; the seconds are not shown.
    QTest::newRow("minutes since the start") << -200 << QStringLiteral("已开始 3 分");
    // 3700 seconds past the start are 1 hour 1 minute 40 seconds, shown as 1 hour 1 minute.
    QTest::newRow("hours since the start") << -3700 << QStringLiteral("已开始 1 小时 1 分");
}

void TestShopperListWindow::countdownsReadAsTheShopperSaysThem()
{
    QFETCH(int, secondsLeft);
    // countdownText takes the start time and now; the large base only offsets both so that every
    // row stays positive.
    QTEST(ShopperListModel::countdownText(1000000 + secondsLeft, 1000000), "text");
}

void TestShopperListWindow::entriesStandInStartOrderWithStartedOnesBelowInGrey()
{
    const QAbstractItemModel *model = m_window->view()->model();
    // At 9:30 the coming starts come first by time, 9:45 then 10:00, then the started 9:00 entry,
    // then the entry with no time.
    QCOMPARE(column(model, ShopperListModel::Name),
             QStringList({"九点三刻的商品", "十点的商品", "九点的商品", "没有时间的商品"}));
    QCOMPARE(column(model, ShopperListModel::Countdown),
             QStringList({"还有 15 分 0 秒", "还有 30 分 0 秒", "已开始 30 分", "没有开始时间"}));
    QCOMPARE(column(model, ShopperListModel::Start).mid(0, 3),
             QStringList({"12月17日 9:45", "12月17日 10:00", "12月17日 9:00"}));
    // 提醒 marks a chosen reminder and 关注补货 a restock watch.
    QCOMPARE(column(model, ShopperListModel::Asked), QStringList({"提醒", "提醒", "提醒", "关注补货"}));
    QCOMPARE(model->index(0, ShopperListModel::Price).data().toString(), QStringLiteral("￥9.90"));
    QCOMPARE(model->index(0, ShopperListModel::Stock).data().toString(), QStringLiteral("5"));
    // StartedRole separates the coming rows from the started ones drawn in grey.
    QVERIFY(!model->index(1, 0).data(ShopperListModel::StartedRole).toBool());
    QVERIFY(model->index(2, 0).data(ShopperListModel::StartedRole).toBool());

    // One second later the 9:45 countdown goes from 15 minutes 0 seconds to 14 minutes 59 seconds.
    m_clock.set(QDateTime(Today, QTime(9, 30, 1)));
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    m_window->tick();
    // A tick that moves no row emits exactly one dataChanged.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model->index(0, ShopperListModel::Countdown).data().toString(),
             QStringLiteral("还有 14 分 59 秒"));
}

void TestShopperListWindow::aStartPassingMovesItsRowsBelowKeepingCursorAndScroll_data()
{
    QTest::addColumn<QTime>("tickAt");
    QTest::addColumn<QStringList>("lastNames");
    const QString sameStart = QStringLiteral("九点三刻的第二件");
    QTest::newRow("the entries of one start move below together, in their order")
        << QTime(9, 45) << QStringList({"九点三刻的商品", sameStart, "九点的商品", "没有时间的商品"});
    // Started rows go latest start first, so at 10:00 the 10:00 entry heads them, above both 9:45
    // entries in their own order.
    QTest::newRow("a late tick passing two starts puts the later first")
        << QTime(10, 0)
        << QStringList({"十点的商品", "九点三刻的商品", sameStart, "九点的商品", "没有时间的商品"});
}

// Enough entries to scroll, one sharing a start: whatever moves, the cursor and the selection
// stay on their entry and the list stays where it was scrolled.
void TestShopperListWindow::aStartPassingMovesItsRowsBelowKeepingCursorAndScroll()
{
    QFETCH(QTime, tickAt);
    QFETCH(QStringList, lastNames);
    // At 9:00:30 the 9:45 and eleven o'clock starts are still ahead, so the new entries are chosen
    // as coming ones.
    m_clock.set(QDateTime(Today, QTime(9, 0, 30)));
    m_lists->setChosen(offer(5, "9:45", GBK("九点三刻的第二件")), true);
    // Sixty entries at 11:00 through 11:59 make the view tall enough to scroll.
    for (int minute = 0; minute < 60; ++minute)
        m_lists->setChosen(offer(100 + minute,
                                 QByteArray("11:") + QByteArray::number(minute).rightJustified(2, '0'),
                                 GBK("十一点的商品")),
                           true);
    m_clock.set(QDateTime(Today, QTime(9, 30)));
    m_window->tick();
    QTableView *view = m_window->view();
    const QAbstractItemModel *model = view->model();
    // The cursor sits on row 0, the first 9:45 entry, which the tick will move down; its address
    // identifies it after the move.
    view->setCurrentIndex(model->index(0, ShopperListModel::Name));
    QCOMPARE(model->index(0, ShopperListModel::Name).data().toString(), QStringLiteral("九点三刻的商品"));
    const QByteArray cursorEntry = model->index(0, 0).data(ShopperListModel::AddressRole).toByteArray();
    QScrollBar *scroll = view->verticalScrollBar();
    QVERIFY(scroll->maximum() > 10);
    // Scrolled to 10 so that a move which reset the scroll position would show at the end.
    scroll->setValue(10);

    m_clock.set(QDateTime(Today, tickAt));
    m_window->tick();
    // The started rows end the model; lastNames lists them with the timeless entry after them.
    QCOMPARE(column(model, ShopperListModel::Name).mid(model->rowCount() - lastNames.size()), lastNames);
    // Every row but the last one, which has no time, is marked started.
    for (int row = model->rowCount() - lastNames.size(); row < model->rowCount() - 1; ++row)
        QVERIFY(model->index(row, 0).data(ShopperListModel::StartedRole).toBool());
    QCOMPARE(view->currentIndex().data(ShopperListModel::AddressRole).toByteArray(), cursorEntry);
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    // The selection moved with the cursor: one row is selected, and it is the cursor's row.
    QCOMPARE(selected.first().row(), view->currentIndex().row());
    QCOMPARE(scroll->value(), 10);
}

void TestShopperListWindow::eachRowTellsAScreenReaderItsStartCountdownAndName()
{
    const QAbstractItemModel *model = m_window->view()->model();
    // Start, countdown and name, joined by full-width commas.
    const QString spoken = QStringLiteral("12月17日 9:45，还有 15 分 0 秒，九点三刻的商品");
    // Every column's cell begins with the same text, so a screen reader hears the row whichever
    // cell has focus.
    for (int column = 0; column < ShopperListModel::ColumnCount; ++column)
        QVERIFY(model->index(0, column).data(Qt::AccessibleTextRole).toString().startsWith(spoken));
    // The row's vertical header is read as exactly that text.
    QCOMPARE(model->headerData(0, Qt::Vertical, Qt::AccessibleTextRole).toString(), spoken);
    QCOMPARE(m_window->view()->accessibleName(), QStringLiteral("我的清单"));
}

void TestShopperListWindow::outsideTextsArePlainAndWhole()
{
    // A name that looks like HTML must show as these very characters, neither as markup nor with
    // the entity decoded.
    Entry marked = offer(5, "11:00", GBK("<b>粗体</b>&amp;"));
    m_lists->setChosen(marked, true);
    const QAbstractItemModel *model = m_window->view()->model();
    const int row = m_window->model()->rowOf(marked.address);
    QCOMPARE(model->index(row, ShopperListModel::Name).data().toString(), QStringLiteral("<b>粗体</b>&amp;"));
    m_window->open();
    QTableView *view = m_window->view();
    const QRect cell = view->visualRect(model->index(row, ShopperListModel::Name));
    // A tooltip event at the cell's centre, given in viewport and in global coordinates.
    QHelpEvent tip(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(view->viewport(), &tip);
    QTRY_VERIFY(QToolTip::isVisible());
    // The tooltip text is read as HTML and turned back into plain text, which must give the raw
    // name, so the name was escaped rather than rendered.
    QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(),
             QStringLiteral("<b>粗体</b>&amp;"));
    // The countdown's and the start's columns hold their longest texts whole.
    const QFontMetrics metrics = m_window->view()->fontMetrics();
    QHeaderView *header = m_window->view()->horizontalHeader();
    // The longest countdown under a day and a start with seconds must fit their columns.
    QVERIFY(header->sectionSize(ShopperListModel::Countdown) >
            metrics.horizontalAdvance(QStringLiteral("已开始 23 小时 59 分")));
    QVERIFY(header->sectionSize(ShopperListModel::Start) >
            metrics.horizontalAdvance(QStringLiteral("12月30日 23:59:59")));
}

void TestShopperListWindow::chooseFromMenu(const QString &entry)
{
    bool chosen = false;
    // The timer fires only once the menu's own event loop runs inside keyClick, so the lambda
    // finds the menu open.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // A failing QVERIFY here returns only from the lambda; a missing menu then shows up as
        // chosen staying false.
        QVERIFY(menu);
        for (QAction *action : menu->actions()) {
            // Only an enabled action with exactly this text is triggered; a disabled one leaves
            // chosen false.
            if (action->text() == entry && action->isEnabled()) {
                action->trigger();
                chosen = true;
            }
        }
        // Closing the menu ends its loop so that keyClick returns.
        menu->close();
    });
    QTest::keyClick(m_window->view(), Qt::Key_Menu);
    QVERIFY(chosen);
}

void TestShopperListWindow::theMenuActsOnTheEntry()
{
    QTableView *view = m_window->view();
    view->setCurrentIndex(view->model()->index(0, ShopperListModel::Name));
    // Address of entry 3, the 9:45 entry on row 0; time and name do not enter the address.
    const QByteArray address = offer(3, "", "").address;
    chooseFromMenu(QStringLiteral("到点打开"));
    // 到点打开 turns opensAtStart on, and the Asked column lists it after 提醒.
    QVERIFY(m_lists->list().find(address)->opensAtStart);
    QCOMPARE(view->model()->index(view->currentIndex().row(), ShopperListModel::Asked).data().toString(),
             QStringLiteral("提醒、到点打开"));
    chooseFromMenu(QStringLiteral("复制商品链接"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(address));
    chooseFromMenu(QStringLiteral("打开商品页"));
    QCOMPARE(m_opened.urls, QStringList{QString::fromLatin1(address)});
    chooseFromMenu(QStringLiteral("取消提醒"));
    // Cancelling the reminder leaves the entry held only by opensAtStart; turning that off next
    // leaves nothing asked.
    QVERIFY(!m_lists->list().find(address)->chosen);
    chooseFromMenu(QStringLiteral("到点打开"));
    // Nothing asked any more: the entry leaves the list and the window.
    QVERIFY(!m_lists->list().find(address));
    // Four rows become three.
    QCOMPARE(view->model()->rowCount(), 3);
}

void TestShopperListWindow::enterOpensAndDeleteTakesOff()
{
    QTableView *view = m_window->view();
    view->setFocus();
    // Row 1 at 9:30 is the 10:00 entry, whose address ends in 1.htm.
    view->setCurrentIndex(view->model()->index(1, ShopperListModel::Name));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(m_opened.urls, QStringList{QStringLiteral("https://item.example/1.htm")});
    QTest::keyClick(view, Qt::Key_Delete);
    QVERIFY(!m_lists->list().find("https://item.example/1.htm"));
    QCOMPARE(column(view->model(), ShopperListModel::Name),
             QStringList({"九点三刻的商品", "九点的商品", "没有时间的商品"}));
    // The cursor stays where it was, on the next entry.
    QCOMPARE(view->currentIndex().row(), 1);
    // These three presses take off the remaining three entries; Delete and Return on the empty
    // view then do nothing, so one URL stays recorded.
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClick(view, Qt::Key_Delete);
    QVERIFY(m_lists->list().entries().empty());
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(m_opened.urls.size(), 1);
}

// Rows 2 and 3: the entry that started, and the one without a start time.
void TestShopperListWindow::aStartedEntryCannotOpenAtItsStart()
{
    QTableView *view = m_window->view();
    QVERIFY(view->model()->index(2, 0).data(ShopperListModel::StartedRole).toBool());
    for (int row : {2, 3}) {
        view->setCurrentIndex(view->model()->index(row, ShopperListModel::Name));
        // Starts true so that a menu without the action also fails the check.
        bool enabled = true;
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction *action : menu->actions()) {
                if (action->text() == QStringLiteral("到点打开"))
                    enabled = action->isEnabled();
            }
            menu->close();
        });
        QTest::keyClick(view, Qt::Key_Menu);
        // The row number in the failure message tells which of the two rows kept the action
        // enabled.
        QVERIFY2(!enabled, qPrintable(QString::number(row)));
    }
}

void TestShopperListWindow::theWindowRemembersWhetherItWasOpen()
{
    const QString path = m_dir.filePath("listwindow.json");
    // Removed first so that a file left by an earlier run cannot decide the outcome.
    QFile::remove(path);
    // keepStateIn reads the state file now and names where later state goes; endWithProgram hides
    // the window while recording it as open.
    m_window->keepStateIn(path);
    m_window->move(40, 50);
    m_window->endWithProgram();
    QVERIFY(m_window->isHidden());
    {
        ShopperListWindow again(*m_lists);
        again.keepStateIn(path);
        // The file says open, so a new window opens itself.
        QVERIFY(again.isVisible());
        // Closing by hand records the window as closed, which the next window reads.
        again.close();
    }
    ShopperListWindow closed(*m_lists);
    closed.keepStateIn(path);
    QVERIFY(closed.isHidden());
    // A file that is not the state leaves the window closed.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Unterminated JSON with a string where a flag would be.
    file.write("{\"open\": \"yes\"");
    file.close();
    ShopperListWindow damaged(*m_lists);
    damaged.keepStateIn(path);
    QVERIFY(damaged.isHidden());
}

// A dark palette draws started rows in its own disabled text colour, which stays apart from the
// base; coming rows in its text colour.
void TestShopperListWindow::startedRowsStayReadableInADarkPalette()
{
    // Dark base with light text; the disabled text grey lies between the two.
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(140, 140, 140));
    m_window->setPalette(dark);
    QTableView *view = m_window->view();
    view->clearSelection();
    // No selection and no cursor, so no highlight colour covers the text colours.
    view->setCurrentIndex({});
    const QImage image = view->viewport()->grab().toImage();
    const auto hasColour = [&](int row, QColor colour) {
        // The cell is clipped to the viewport so that the scan stays inside the grabbed image.
        const QRect cell = view->visualRect(view->model()->index(row, ShopperListModel::Name)) &
                           QRect(QPoint(), view->viewport()->size());
        // Cell rectangles are in logical pixels, while the image may be scaled by the device pixel
        // ratio.
        const qreal ratio = image.devicePixelRatio();
        for (int y = int(cell.top() * ratio); y < int(cell.bottom() * ratio); ++y) {
            for (int x = int(cell.left() * ratio); x < int(cell.right() * ratio); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Only red and green are compared, within 12, which leaves room for blending at
                // glyph edges.
                if (qAbs(pixel.red() - colour.red()) < 12 && qAbs(pixel.green() - colour.green()) < 12)
                    return true;
            }
        }
        return false;
    };
    // Row 0 is still to come and is drawn in the text colour; row 2 started at 9:00 and uses the
    // disabled text colour instead.
    QVERIFY(hasColour(0, QColor(230, 230, 230)));
    QVERIFY(!hasColour(2, QColor(230, 230, 230)));
    QVERIFY(hasColour(2, QColor(140, 140, 140)));
}

// A full application main, since the window, menus, clipboard and tooltips need widgets.
QTEST_MAIN(TestShopperListWindow)
#include "test_shopperlistwindow.moc"
