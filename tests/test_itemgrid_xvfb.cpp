#include "UniformPixels.h"
#include "collect/FeedTable.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QWheelEvent>
#include <QtMath>

#include <memory>

namespace {

constexpr int Rows = 2000;
constexpr int PriceColumn = 2;

void fill(ItemTable &table)
{
    table.writeHeader();
    for (int i = 0; i < Rows; ++i) {
        const int row = table.rowCount();
        table.insertRow(QByteArray::number(10 + i % 14) + ":00", row);
        table.setCell(row, 1, GBK("纯棉圆领短袖T恤 ") + QByteArray::number(i));
        table.setCell(row, 2, GBK("￥1.00"));
    }
}

// The device pixels of a window on the X server that lie wholly inside `area` of it: at a scale
// of 1.5 those on its edges are shared with its neighbours.
QImage inside(const QImage &window, const QRectF &area, qreal scale)
{
    return window.copy(QRect(QPoint(qCeil(area.left() * scale), qCeil(area.top() * scale)),
                             QPoint(qFloor(area.right() * scale) - 1, qFloor(area.bottom() * scale) - 1)));
}

QImage onScreen(const QImage &window, QWidget *widget)
{
    return inside(window, QRectF(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()),
                  widget->devicePixelRatioF());
}

// The program's window, its grid filled, with a plain scroll bar over its panel that is kept the
// grid's vertical bar's twin.
struct GridWindow
{
    FeedTable feeds;
    MainWindow window{feeds, {"http://127.0.0.1:9/", "https://velmo.example/"}};
    ItemTable &table = window.itemTable();
    ItemGrid *grid = window.grid();
    QScrollBar *twin = new QScrollBar(Qt::Vertical, window.centralWidget());

    GridWindow()
    {
        fill(table);
        window.show();
    }
    // The twin stands over the panel an even number of pixels from the bar, so that at a scale of
    // 1.5 both fall on the device pixels alike.
    void matchTwin()
    {
        QScrollBar *bar = grid->verticalScrollBar();
        const QPoint at = bar->mapTo(&window, QPoint(0, 0));
        const int apart = (760 - at.x()) / 2 * 2;
        twin->setGeometry(
            QRect(window.centralWidget()->mapFrom(&window, at + QPoint(apart, 0)), bar->size()));
        twin->setRange(bar->minimum(), bar->maximum());
        twin->setPageStep(bar->pageStep());
        twin->setSingleStep(bar->singleStep());
        twin->setValue(bar->value());
        twin->setPalette(bar->palette());
        twin->show();
    }
    QImage shown() const { return window.screen()->grabWindow(window.winId()).toImage(); }
};

} // namespace

// The grid on an X server, at the scale and in the direction it is started with: ctest runs it at
// scales 1, 1.5 and 2, and right to left.
class TestItemGridXvfb : public QObject
{
    Q_OBJECT

private slots:
    void theVerticalBarIsDrawnAsItScrolls();
    void aLongPriceShowsItsDigitsAndTipsItsText();
};

// At each step, the bar on the screen looks as a plain bar in the same place does, and is not a
// blank strip.
void TestItemGridXvfb::theVerticalBarIsDrawnAsItScrolls()
{
    GridWindow shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    QTRY_COMPARE(shown.grid->model()->rowCount(), Rows);
    QScrollBar *bar = shown.grid->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible() && bar->maximum() > 0);
    shown.grid->setFocus();
    shown.grid->setCurrentIndex(shown.grid->model()->index(0, 1));
    const auto wheelDown = [&shown] {
        QWidget *viewport = shown.grid->viewport();
        const QPointF at = viewport->rect().center();
        QWheelEvent wheel(at, viewport->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
    };
    for (int step = 0; step < 8; ++step) {
        if (step > 0 && step % 2)
            wheelDown();
        else if (step > 0)
            QTest::keyClick(shown.grid, Qt::Key_PageDown);
        shown.matchTwin();
        const auto barAsTwin = [&] {
            const QImage window = shown.shown();
            return onScreen(window, bar) == onScreen(window, shown.twin);
        };
        QTRY_VERIFY2(barAsTwin(),
                     qPrintable(QStringLiteral("step %1, value %2").arg(step).arg(bar->value())));
        QVERIFY(!uniform(onScreen(shown.shown(), bar)));
    }
    QVERIFY(bar->value() > 0);
}

// A price too wide for its column at its font is drawn narrower, inside its cell, with its whole
// text as a tooltip under the pointer.
void TestItemGridXvfb::aLongPriceShowsItsDigitsAndTipsItsText()
{
    GridWindow shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    QTRY_COMPARE(shown.grid->model()->rowCount(), Rows);
    const QModelIndex cell = shown.grid->model()->index(0, PriceColumn);
    const QModelIndex next = shown.grid->model()->index(0, PriceColumn + 1);
    QWidget *viewport = shown.grid->viewport();
    const qreal scale = shown.grid->devicePixelRatioF();
    const auto inWindow = [&](const QModelIndex &index) {
        const QRect area = shown.grid->visualRect(index).adjusted(0, 0, -1, -1); // less the grid lines
        return QRectF(viewport->mapTo(&shown.window, area.topLeft()), area.size());
    };
    const QImage before = inside(shown.shown(), inWindow(cell), scale);
    const QString price = QStringLiteral("￥12999.00");
    shown.table.setCell(1, PriceColumn, unicodeToGbk(price));
    // Once the price shows on the screen, the next cell, empty, is still blank: nothing spills.
    QTRY_VERIFY(inside(shown.shown(), inWindow(cell), scale) != before);
    QVERIFY(uniform(inside(shown.shown(), inWindow(next), scale)));

    const QPoint at = shown.grid->visualRect(cell).center();
    QHelpEvent tip(QEvent::ToolTip, at, shown.grid->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(shown.grid->viewport(), &tip);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), price);
    QToolTip::hideText();
}

QTEST_MAIN(TestItemGridXvfb)
#include "test_itemgrid_xvfb.moc"
