/*
 * Tests drive BalloonTip through showMessage, setTimeout and a mouse click, and check where it
 * shows, that it leaves focus alone and how it closes. Each test builds its own balloon, so no
 * state is shared between them. The placement rows give an anchor and the screen point where one
 * corner of the balloon must land. The timing test measures elapsed time rather than trusting the
 * timer.
 */
#include "ui/BalloonTip.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

class TestBalloonTip : public QObject
{
    Q_OBJECT

private slots:
    void theTailSitsAtTheAnchorAndTheBalloonStaysOnScreen_data();
    void theTailSitsAtTheAnchorAndTheBalloonStaysOnScreen();
    void theBalloonLeavesTheFocusWhereItWas();
    void theBalloonClosesByItself();
    void aClickClosesTheBalloon();
    void showingAgainReplacesTheTextAndRestartsTheTime();
};

// Where an anchor lies off the screen, the expected corner is clamped inside it: x =
// screen.width() is one past the right edge, so the tip is expected at screen.right(), one pixel
// to the left.
void TestBalloonTip::theTailSitsAtTheAnchorAndTheBalloonStaysOnScreen_data()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QTest::addColumn<QPoint>("anchor");
    QTest::addColumn<QPoint>("tip");
    QTest::newRow("the program's point right of the screen, 20 above its bottom")
        << QPoint(screen.width(), screen.height() - 20) << QPoint(screen.right(), screen.height() - 20);
    QTest::newRow("the top left corner") << screen.topLeft() << screen.topLeft();
    QTest::newRow("the middle of the screen") << screen.center() << screen.center();
    // Both coordinates are 50 outside the screen, so clamping takes its left and bottom edges: the
    // balloon's bottom-left corner.
    QTest::newRow("a point beyond the bottom left corner")
        << QPoint(screen.left() - 50, screen.bottom() + 50) << screen.bottomLeft();
}

void TestBalloonTip::theTailSitsAtTheAnchorAndTheBalloonStaysOnScreen()
{
    QFETCH(QPoint, anchor);
    QFETCH(QPoint, tip);
    BalloonTip balloon;
    // A long text of wide glyphs, so the balloon must size itself to its text; the last check
    // makes sure it did not collapse.
    balloon.showMessage(QString::fromUtf8("注意，还有５分钟就有秒杀了"), anchor);
    QVERIFY(balloon.isVisible());
    const QRect shown = balloon.geometry();
    QVERIFY2(QGuiApplication::primaryScreen()->geometry().contains(shown), "the balloon leaves the screen");
    const QList<QPoint> corners = {shown.topLeft(), shown.topRight(), shown.bottomLeft(),
                                   shown.bottomRight()};
    // QRect corners use inclusive edges (right() is left + width - 1), the same convention as the
    // expected tip points.
    QVERIFY2(corners.contains(tip), "no corner of the balloon is at the anchor");
    QVERIFY(shown.width() > 100 && shown.height() > 20);
}

void TestBalloonTip::theBalloonLeavesTheFocusWhereItWas()
{
    QWidget window;
    auto *edit = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(edit);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());

    // With a parent window holding focus, the checks below cover both the outcome (the edit keeps
    // focus, the window stays active) and the two flags that produce it.
    BalloonTip balloon(&window);
    balloon.showMessage("text", QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(&balloon));
    QVERIFY(balloon.isVisible());
    QVERIFY(edit->hasFocus());
    QCOMPARE(QApplication::activeWindow(), &window);
    QVERIFY(balloon.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(balloon.testAttribute(Qt::WA_ShowWithoutActivating));
}

void TestBalloonTip::theBalloonClosesByItself()
{
    BalloonTip balloon;
    balloon.setTimeout(150);
    balloon.showMessage("text", QPoint(10, 10));
    QVERIFY(balloon.isVisible());
    // The 150 ms timeout is short, but the wait allows 30 s so a slow machine does not fail.
    QTRY_VERIFY_WITH_TIMEOUT(!balloon.isVisible(), 30000);
}

void TestBalloonTip::aClickClosesTheBalloon()
{
    BalloonTip balloon;
    balloon.showMessage("text", QPoint(10, 10));
    QTest::mouseClick(&balloon, Qt::LeftButton, {}, balloon.rect().center());
    // Closing on a click happens at once, so this checks without waiting.
    QVERIFY(!balloon.isVisible());
}

void TestBalloonTip::showingAgainReplacesTheTextAndRestartsTheTime()
{
    // Measured, not assumed: a slow machine only makes the second showing last longer. A timer
    // may fire up to 5% early.
    const int timeout = 1000;
    BalloonTip balloon;
    balloon.setTimeout(timeout);
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    balloon.showMessage("first", QPoint(10, 10));
    // Waiting half the timeout means a first timer that was not restarted would fire about 500 ms
    // into the second showing, well before the 950 ms checked below.
    QTRY_VERIFY(sinceFirst.elapsed() >= timeout / 2); // the first showing is well under way
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    balloon.showMessage("second", QPoint(10, 10));
    QCOMPARE(balloon.text(), QString("second"));
    QTRY_VERIFY_WITH_TIMEOUT(!balloon.isVisible(), 10 * timeout);
    // 95% allows for a timer that fires early: 1000 * 95 / 100 = 950 ms.
    QVERIFY2(sinceSecond.elapsed() >= timeout * 95 / 100, "the first showing's time closed the second");
}

QTEST_MAIN(TestBalloonTip)
#include "test_balloontip.moc"
