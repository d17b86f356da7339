/*
 * Checks that BandedPainting leaves widgets looking pixel for pixel as when painted normally. One
 * test grabs a widget, installs the filter and grabs again. The other applies it to a whole
 * window, changes an edit box and a scroll bar, and compares the window's held pixels with a
 * window built with the final values.
 */
#include "tests/HeldPixels.h"
#include "ui/BandedPainting.h"

#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using MakeWidget = std::function<std::unique_ptr<QWidget>()>;

// What the widget shows, painted whole and then in bands: the bands must not show.
QImage shown(QWidget &widget)
{
    // Both grabs are converted to one format, so that comparing the images depends only on their
    // pixels.
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// Lets QTest store a widget factory in a data column.
Q_DECLARE_METATYPE(MakeWidget)

class TestBandedPainting : public QObject
{
    Q_OBJECT

private slots:
    void tallWidgetsLookAsWhenPaintedWhole_data();
    void tallWidgetsLookAsWhenPaintedWhole();
    void aWindowPaintsOnlyWhatChanged();
};

void TestBandedPainting::tallWidgetsLookAsWhenPaintedWhole_data()
{
    QTest::addColumn<MakeWidget>("make");
    // A value of 420 out of 1000 puts the handle inside the bar's 500-pixel height, not at either
    // end.
    QTest::newRow("a tall scroll bar with its handle part way down") << MakeWidget([] {
        auto bar = std::make_unique<QScrollBar>(Qt::Vertical);
        bar->setRange(0, 1000);
        bar->setValue(420);
        bar->resize(16, 500);
        return std::unique_ptr<QWidget>(std::move(bar));
    });
    QTest::newRow("a wide scroll bar, lower than a band") << MakeWidget([] {
        auto bar = std::make_unique<QScrollBar>(Qt::Horizontal);
        bar->setRange(0, 10);
        bar->resize(600, 16);
        return std::unique_ptr<QWidget>(std::move(bar));
    });
    QTest::newRow("a tall group box with a title and an edit box in it") << MakeWidget([] {
        // The child edit at y = 200 lies deep inside the 540-pixel-tall box, so child painting is
        // covered too.
        auto box = std::make_unique<QGroupBox>(QStringLiteral("商品信息"));
        auto *edit = new QLineEdit(QStringLiteral("￥1.00"), box.get());
        edit->setGeometry(10, 200, 120, 22);
        box->resize(212, 540);
        return std::unique_ptr<QWidget>(std::move(box));
    });
}

void TestBandedPainting::tallWidgetsLookAsWhenPaintedWhole()
{
    QFETCH(MakeWidget, make);
    const std::unique_ptr<QWidget> widget = make();
    // Grabbed before the filter is installed, so this is the reference image painted whole.
    const QImage whole = shown(*widget);
    BandedPainting bands;
    widget->installEventFilter(&bands);
    QCOMPARE(shown(*widget), whole);
}

// A group box behind an edit box, in a window: what the window holds after only the edit box
// and the scroll bar changed, painted in bands, is what a window shown with those values holds.
struct Panel
{
    QWidget window;
    QLineEdit *edit;
    QScrollBar *bar;

    explicit Panel(const QString &time, int value)
    {
        auto *box = new QGroupBox(QStringLiteral("商品信息"), &window);
        box->setGeometry(0, 0, 212, 540);
        edit = new QLineEdit(time, box);
        edit->setGeometry(10, 300, 120, 22);
        edit->setFocusPolicy(Qt::NoFocus); // no blinking cursor
        bar = new QScrollBar(Qt::Vertical, &window);
        bar->setGeometry(220, 0, 16, 540);
        bar->setRange(0, 1000);
        bar->setValue(value);
        // At 240 wide, the window holds the 212-wide box and the bar at 220 + 16 = 236.
        window.resize(240, 540);
    }
    QImage held() { return heldPixels(window); }
};

void TestBandedPainting::aWindowPaintsOnlyWhatChanged()
{
    Panel banded(QStringLiteral("10:00"), 0);
    BandedPainting::applyTo(&banded.window);
    // The window must have been painted once before the changes, so the next capture holds only
    // what was repainted after them.
    QVERIFY(!banded.held().isNull());
    banded.edit->setText(QStringLiteral("13:30"));
    banded.bar->setValue(700);
    const QImage changed = banded.held();
    // This panel never gets BandedPainting and is built with the final values, so it is the
    // reference.
    Panel plain(QStringLiteral("13:30"), 700);
    QCOMPARE(changed, plain.held());
}

QTEST_MAIN(TestBandedPainting)
#include "test_bandedpainting.moc"
