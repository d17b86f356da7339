#include "ui/SteadyHeader.h"

#include <QImage>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

namespace {

// A window holding one table of 6 rows and 4 columns, its headers marking the cursor or not.
struct TableWindow
{
    QStandardItemModel model{6, 4};
    QTableView view;

    TableWindow(bool steady, bool highlight)
    {
        if (steady) {
            view.setHorizontalHeader(new SteadyHeader(Qt::Horizontal, &view));
            view.setVerticalHeader(new SteadyHeader(Qt::Vertical, &view));
        }
        view.setModel(&model);
        view.horizontalHeader()->setHighlightSections(highlight);
        view.verticalHeader()->setHighlightSections(highlight);
        view.resize(600, 300); // all cells in sight: no move scrolls
        view.show();
    }
    // What the window holds once it has painted what was marked for painting, and only that.
    QImage held()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        return view.screen()->grabWindow(view.winId()).toImage();
    }
};

// Counts the paint events of the headers' cells.
struct PaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

class TestSteadyHeader : public QObject
{
    Q_OBJECT

private slots:
    void theHeadersShowTheCursorAsPlainHeadersDo_data();
    void theHeadersShowTheCursorAsPlainHeadersDo();
};

void TestSteadyHeader::theHeadersShowTheCursorAsPlainHeadersDo_data()
{
    QTest::addColumn<bool>("highlight");
    QTest::addColumn<bool>("repainted");
    QTest::newRow("headers that mark nothing are not repainted as the cursor moves") << false << false;
    QTest::newRow("headers that mark the cursor's row and column are repainted") << true << true;
}

// After each move of the cursor, what the window holds is what a window with plain headers holds.
void TestSteadyHeader::theHeadersShowTheCursorAsPlainHeadersDo()
{
    QFETCH(bool, highlight);
    QFETCH(bool, repainted);
    TableWindow steady(true, highlight);
    TableWindow plain(false, highlight);
    QVERIFY(QTest::qWaitForWindowExposed(&steady.view));
    QVERIFY(QTest::qWaitForWindowExposed(&plain.view));
    PaintCounter counter;
    steady.held();
    steady.view.horizontalHeader()->viewport()->installEventFilter(&counter);
    steady.view.verticalHeader()->viewport()->installEventFilter(&counter);
    for (const auto &[row, column] : {std::pair{0, 0}, {2, 1}, {2, 3}, {5, 3}, {0, 2}}) {
        for (TableWindow *window : {&steady, &plain})
            window->view.setCurrentIndex(window->model.index(row, column));
        QCOMPARE(steady.held(), plain.held());
    }
    QCOMPARE(counter.paints > 0, repainted);
}

QTEST_MAIN(TestSteadyHeader)
#include "test_steadyheader.moc"
