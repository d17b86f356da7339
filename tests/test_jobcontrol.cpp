// The user's hold on the window's jobs: stopping the running one, and clicks that pile up.
#include "CollectFixtures.h"
#include "MainWindowFixtures.h"
#include "ui/ItemGrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

QStringList openBoxTexts(QWidget *window)
{
    QStringList texts;
    for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
        if (box->isVisible())
            texts.append(box->text());
    }
    return texts;
}

} // namespace

class TestJobControl : public QObject, private MainWindowFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void ctrlPeriodStopsACollectionThatKeepsItsRows();
    void clicksWhileACollectionWaitsAddNoCollection();
    void aClickWithinTheDoubleClickIntervalOfTheRunningCollectionIsIgnored();
    void aRefreshThatCannotReadTheIndexPageKeepsTheTable();
};

// The third offer's item page never answers; without the stop the collection would wait for
// it until the fetch's time limit.
void TestJobControl::ctrlPeriodStopsACollectionThatKeepsItsRows()
{
    LoopbackSite site;
    const testing::SilentServer silent;
    site.setPage("/", crlfLines({feedLine(site.url("/feed"))}));
    site.setPage("/feed", feedBody(site.url("/list")));
    site.setPage("/list", crlfLines(offerBlockLines(offer("a", site.url("/item/a"))) +
                                    offerBlockLines(offer("b", site.url("/item/b"))) +
                                    offerBlockLines(offer("c", silent.url()))));
    site.setPage("/item/a", itemPage("5", "1", ""));
    site.setPage("/item/b", itemPage("7", "1", ""));
    MainWindow &window = openWindow(site.url("/"));
    control<QPushButton>("按钮刷新")->click();
    QTRY_COMPARE(window.itemTable().rowCount(), 4);
    // Item pages are read side by side: wait for those that answer before stopping.
    QTRY_COMPARE(window.itemTable().getCell(1, 5), QByteArray("5"));
    QTRY_COMPARE(window.itemTable().getCell(2, 5), QByteArray("7"));

    QTest::keyClick(&window, Qt::Key_Period, Qt::ControlModifier);
    QTRY_COMPARE(window.jobs().pendingCount(), 0);
    QCOMPARE(names(window.itemTable()), (QList<QByteArray>{"a", "b", "c"}));
    QCOMPARE(window.itemTable().getCell(2, 5), QByteArray("7"));
    QTRY_COMPARE(control<QLabel>("标签秒杀统计")->text(), text(GBK("秒杀商品数：3")));
    QTRY_COMPARE(openBoxTexts(&window), QStringList{text(GBK("刷新已停止，表格保留 3 件商品"))});
}

// A marketplace that never answers keeps the first collection running; the one waiting behind
// it stands for every later click on 刷新. Stopping the running one drops that repeat but
// not the stock refresh clicked in between.
void TestJobControl::clicksWhileACollectionWaitsAddNoCollection()
{
    const DoubleClickInterval apart(0);
    const testing::SilentServer silent;
    MainWindow &window = openWindow(silent.url());
    auto *refresh = control<QPushButton>("按钮刷新");
    refresh->click();
    QTRY_COMPARE(control<QLabel>("标签秒杀统计")->text(), text(GBK("数据载入中...")));
    refresh->click();
    control<QPushButton>("按钮刷新库存")->click();
    for (int click = 0; click < 8; ++click)
        refresh->click();
    QCOMPARE(window.jobs().pendingCount(), 3);

    window.stopRunningJob();
    QTRY_COMPARE(window.jobs().pendingCount(), 0);
    QTRY_VERIFY(openBoxTexts(&window).contains(text(GBK("亲，还没有数据呢，不用刷新库存了！"))));
    QCOMPARE(openBoxTexts(&window).size(), 2); // and the stopped collection's
}

// The second click of a double click adds nothing while the collection the first one started runs;
// a click once it has ended, or after the interval, counts as before.
void TestJobControl::aClickWithinTheDoubleClickIntervalOfTheRunningCollectionIsIgnored()
{
    const DoubleClickInterval interval(60000);
    {
        const testing::SilentServer silent;
        MainWindow &window = openWindow(silent.url());
        auto *refresh = control<QPushButton>("按钮刷新");
        refresh->click();
        QTRY_COMPARE(control<QLabel>("标签秒杀统计")->text(), text(GBK("数据载入中...")));
        refresh->click();
        QCOMPARE(window.jobs().pendingCount(), 1);
        {
            const DoubleClickInterval apart(0);
            refresh->click();
            QCOMPARE(window.jobs().pendingCount(), 2);
        }
        window.stopRunningJob();
        QTRY_COMPARE(window.jobs().pendingCount(), 0);
        tearDown();
        setUp();
    }
    // Nothing listens at the window's address: each collection ends at once with its box.
    MainWindow &window = openWindow();
    auto *refresh = control<QPushButton>("按钮刷新");
    refresh->click();
    QTRY_COMPARE(window.jobs().pendingCount(), 0);
    refresh->click();
    QTRY_COMPARE(openBoxTexts(&window).size(), 2);
}

// A transient network fault costs the shopper nothing: the rows, the cursor row and the panel stay.
void TestJobControl::aRefreshThatCannotReadTheIndexPageKeepsTheTable()
{
    MainWindow &window = openWindow();
    appendRows(window.itemTable(), 3);
    ItemGrid *grid = window.grid();
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(1, 1));
    QCOMPARE(control<QLineEdit>("编辑框总库存")->text(), QStringLiteral("7"));

    control<QPushButton>("按钮刷新")->click();
    QTRY_COMPARE(openBoxTexts(&window),
                 QStringList{text(
                     GBK("无法读取秒杀首页 http://127.0.0.1:9/：连接被拒绝\n表格保留之前的 3 件商品。"))});
    QCOMPARE(names(window.itemTable()), (QList<QByteArray>{GBK("商品0"), GBK("商品1"), GBK("商品2")}));
    QCOMPARE(control<QLabel>("标签秒杀统计")->text(), text(GBK("秒杀商品数：3")));
    QCoreApplication::processEvents();
    QCOMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(control<QLineEdit>("编辑框总库存")->text(), QStringLiteral("7"));
}

QTEST_MAIN(TestJobControl)
#include "test_jobcontrol.moc"
