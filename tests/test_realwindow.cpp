#include "collect/FeedTable.h"
#include "core/Gbk.h"
#include "tools/sample-marketplace/SampleMarketplace.h"
#include "ui/ItemGrid.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

// One run of the program's window on an X server: it opens centred with its outer size, a click
// on 刷新 fills the grid from the sample marketplace, and a screenshot is left in the build folder.
class TestRealWindow : public QObject
{
    Q_OBJECT

private slots:
    void refreshFillsTheGridOnAnXServer();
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

QTEST_MAIN(TestRealWindow)
#include "test_realwindow.moc"
