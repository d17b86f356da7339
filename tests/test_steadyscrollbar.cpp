#include "ui/SteadyScrollBar.h"

#include <QImage>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

// A window holding one scroll bar over 100,000 rows, 26 to a page.
struct BarWindow
{
    QWidget window;
    QScrollBar *bar;

    explicit BarWindow(QScrollBar *scrollBar) : bar(scrollBar)
    {
        bar->setParent(&window);
        bar->setGeometry(0, 0, 16, 500);
        bar->setRange(0, 99974);
        bar->setPageStep(26);
        window.resize(16, 500);
        window.show();
    }
    // What the window holds once it has painted what was marked for painting, and only that.
    QImage held()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        return window.screen()->grabWindow(window.winId()).toImage();
    }
};

} // namespace

class TestSteadyScrollBar : public QObject
{
    Q_OBJECT

private slots:
    void theBarShowsEachValueAsAPlainBarDoes_data();
    void theBarShowsEachValueAsAPlainBarDoes();
};

void TestSteadyScrollBar::theBarShowsEachValueAsAPlainBarDoes_data()
{
    QTest::addColumn<QList<int>>("values");
    QTest::newRow("paging down, the handle moving a pixel every few pages")
        << QList<int>{26, 52, 78, 104, 130, 156, 182, 208, 234, 260};
    QTest::newRow("to the end and back to the start") << QList<int>{99948, 99974, 99973, 1, 0};
}

// After each change of value, what the window holds is what a plain bar's window holds.
void TestSteadyScrollBar::theBarShowsEachValueAsAPlainBarDoes()
{
    QFETCH(QList<int>, values);
    BarWindow steady(new SteadyScrollBar(Qt::Vertical));
    BarWindow plain(new QScrollBar(Qt::Vertical));
    QVERIFY(QTest::qWaitForWindowExposed(&steady.window));
    QVERIFY(QTest::qWaitForWindowExposed(&plain.window));
    for (const int value : values) {
        steady.bar->setValue(value);
        plain.bar->setValue(value);
        QCOMPARE(steady.held(), plain.held());
    }
}

QTEST_MAIN(TestSteadyScrollBar)
#include "test_steadyscrollbar.moc"
