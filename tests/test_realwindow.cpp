#include "collect/FeedTable.h"
#include "core/Gbk.h"
#include "tools/sample-marketplace/SampleMarketplace.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

QString text(const QByteArray &gbk)
{
    return gbkToUnicode(gbk);
}

// The texts of the message boxes open now; each is closed once read.
QStringList takeBoxes(QWidget *window)
{
    QStringList texts;
    for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
        if (box->isVisible()) {
            texts.append(box->text());
            box->close();
        }
    }
    return texts;
}

} // namespace

// The program's window on an X server: it opens centred with its outer size, a click on 刷新 fills
// the grid from the sample marketplace, and a screenshot is left in the build folder; the panel
// and the progress bar show nothing stale after the jobs.
class TestRealWindow : public QObject
{
    Q_OBJECT

private slots:
    void refreshFillsTheGridOnAnXServer();
    void thePanelAndTheProgressBarFollowTheJobs();
};

void TestRealWindow::refreshFillsTheGridOnAnXServer()
{
    SampleMarketplace marketplace;
    QVERIFY(marketplace.start());
    FeedTable feeds;
    MainWindow window(feeds, {marketplace.indexUrl(), "https://velmo.example/"});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QTRY_COMPARE(window.frameGeometry().size(), QSize(893, 619));
    QCOMPARE(window.frameGeometry().topLeft(),
             screen.topLeft() + QPoint((screen.width() - 893) / 2, (screen.height() - 619) / 2));

    auto *refresh = window.findChild<QPushButton *>(QString::fromUtf8("按钮刷新"));
    QTest::mouseClick(refresh, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(window.jobs().pendingCount(), 0, 30000);
    const int offers = marketplace.offerCount();
    QTRY_COMPARE(window.grid()->model()->rowCount(), offers);
    QCOMPARE(window.grid()->model()->index(0, 1).data().toString(),
             gbkToUnicode(marketplace.offers()[0].name));
    auto *count = window.findChild<QLabel *>(QString::fromUtf8("标签秒杀统计"));
    QTRY_COMPARE(count->text(), gbkToUnicode(GBK("秒杀商品数：") + QByteArray::number(offers)));

    window.grid()->setFocus();
    window.grid()->setCurrentIndex(window.grid()->model()->index(2, 1));
    // The clock has ticked once the first pane shows the time in place of its opening label.
    QTRY_VERIFY(window.paneText(0) != gbkToUnicode(GBK("系统时间")));
    const QString shot = QCoreApplication::applicationDirPath() + "/realwindow.png";
    QVERIFY(window.screen()->grabWindow(window.winId()).save(shot));
    qInfo("screenshot: %s", qPrintable(shot));
}

void TestRealWindow::thePanelAndTheProgressBarFollowTheJobs()
{
    // Every answer a little late, so that the jobs can be seen, and stopped, half way.
    MarketplaceOptions options;
    options.delayMs = 40;
    SampleMarketplace marketplace(options);
    QVERIFY(marketplace.start());
    FeedTable feeds;
    MainWindow window(feeds, {marketplace.indexUrl(), "https://velmo.example/"});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *bar = window.findChild<QProgressBar *>(QString::fromUtf8("进度条1"));
    auto *label = window.findChild<QLabel *>(QString::fromUtf8("标签秒杀统计"));
    auto *price = window.findChild<QLineEdit *>(QString::fromUtf8("编辑框秒杀价"));
    auto *address = window.findChild<QLineEdit *>(QString::fromUtf8("编辑框秒杀地址"));
    ItemGrid *grid = window.grid();
    // The bar is never full while the label says a job works.
    const QStringList working{text(GBK("数据载入中...")), text(GBK("库存数据更新中..."))};
    QStringList fullWhileWorking;
    QList<int> values;
    bool stopHalfWay = false;
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        values.append(value);
        if (value == 100 && working.contains(label->text()))
            fullWhileWorking.append(label->text());
        if (stopHalfWay && value > 0 && value < 100) {
            stopHalfWay = false;
            window.stopRunningJob();
        }
    });
    const int offers = marketplace.offerCount();
    const QString counted = text(GBK("秒杀商品数：") + QByteArray::number(offers));
    const auto press = [&window](const char *button) {
        QTest::mouseClick(window.findChild<QPushButton *>(QString::fromUtf8(button)), Qt::LeftButton);
    };
    const auto clickRow = [grid](int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    };
    const auto settle = [&window, grid] {
        QTRY_COMPARE_WITH_TIMEOUT(window.jobs().pendingCount(), 0, 30000);
        QTRY_VERIFY(!grid->itemModel()->hasPendingChanges());
    };

    press("按钮刷新");
    settle();
    QTRY_COMPARE(grid->model()->rowCount(), offers);
    QTRY_COMPARE(label->text(), counted);
    QCOMPARE(bar->value(), 100);

    // The zero-stock filter takes the row the panel shows: the panel empties.
    const int soldOut = 5;
    QCOMPARE(marketplace.offers()[soldOut].stock, QByteArray("0"));
    clickRow(soldOut);
    QTRY_COMPARE(price->text(), text(marketplace.offers()[soldOut].price));
    press("按钮过滤");
    settle();
    QVERIFY(grid->model()->rowCount() < offers);
    QTRY_VERIFY(price->text().isEmpty());
    QVERIFY(address->text().isEmpty());

    // A collection stopped half way: the panel's row went with the emptied table, and the bar
    // stands at its end, not where the stop found it. One box says so.
    clickRow(0);
    QTRY_COMPARE(price->text(), text(marketplace.offers()[0].price));
    stopHalfWay = true;
    press("按钮刷新");
    settle();
    QVERIFY(!stopHalfWay);
    QCoreApplication::processEvents(); // what the job asked of the window before it ended
    QCOMPARE(bar->value(), 100);
    QVERIFY(price->text().isEmpty());
    const QByteArray kept = QByteArray::number(grid->model()->rowCount());
    QCOMPARE(label->text(), text(GBK("秒杀商品数：") + kept));
    const QStringList boxes = takeBoxes(&window);
    if (kept.toInt() < offers) // else the stop came after the end, with nothing left to stop
        QCOMPARE(boxes, QStringList{text(GBK("刷新已停止，表格保留 ") + kept + GBK(" 件商品"))});
    QVERIFY(boxes.size() <= 1);

    // The stock refresh starts the bar from empty and fills it as it ends.
    values.clear();
    press("按钮刷新库存");
    settle();
    QCoreApplication::processEvents();
    QCOMPARE(values.first(), 0);
    QCOMPARE(values.last(), 100);
    QCOMPARE(takeBoxes(&window), QStringList{text(GBK("库存更新完毕！"))});
    QCOMPARE(fullWhileWorking, QStringList());
}

QTEST_MAIN(TestRealWindow)
#include "test_realwindow.moc"
