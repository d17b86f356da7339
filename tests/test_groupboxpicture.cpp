/*
 * Checks that a group box repainted through a GroupBoxPicture ends up pixel for pixel like the
 * same box painted by Qt with no picture attached. Panel builds a 240x560 window holding a
 * 212-wide group box with a line edit inside it, and show() applies a Look to it. The test builds
 * a panel in the "before" look, attaches the picture and waits for isCurrent(). It then switches
 * to the "after" look, waits again and compares the held pixels with a fresh panel built straight
 * in the "after" look.
 */
#include "tests/HeldPixels.h"
#include "ui/GroupBoxPicture.h"

#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace {

// What a data row may vary; height is the box height in pixels, while its width stays 212.
struct Look
{
    QString title;
    QString time;
    int height;
};

// A group box with an edit box in it, in a window.
struct Panel
{
    QWidget window;
    QGroupBox *box;
    QLineEdit *edit;

    explicit Panel(const Look &look)
    {
        box = new QGroupBox(&window);
        box->setGeometry(0, 0, 212, 540);
        edit = new QLineEdit(&window);
        // Reparented into the box, so the geometry that follows is in the box's coordinates and
        // the edit is painted as part of the box.
        edit->setParent(box);
        edit->setGeometry(10, 300, 120, 22);
        edit->setFocusPolicy(Qt::NoFocus); // no blinking cursor
        // Applied after setGeometry, so the look's height replaces the 540 set there.
        show(look);
        window.resize(240, 560);
    }
    void show(const Look &look)
    {
        box->setTitle(look.title);
        // Only the height follows the look; the "it grew" row takes it from 540 to 560, which
        // still fits the 560-high window.
        box->resize(212, look.height);
        edit->setText(look.time);
    }
    QImage held() { return heldPixels(window); }
};

} // namespace

// Registered so Look can be a QTest data column.
Q_DECLARE_METATYPE(Look)

class TestGroupBoxPicture : public QObject
{
    Q_OBJECT

private slots:
    void aBoxPaintedFromItsPictureLooksAsDrawn_data();
    void aBoxPaintedFromItsPictureLooksAsDrawn();
};

void TestGroupBoxPicture::aBoxPaintedFromItsPictureLooksAsDrawn_data()
{
    QTest::addColumn<Look>("before");
    QTest::addColumn<Look>("after");
    // One base look, 540 high; each row changes one of its fields, and the untitled row changes
    // only the edit text.
    const Look panel{QStringLiteral("商品信息"), QStringLiteral("10:00"), 540};
    QTest::newRow("only the edit box in it changed")
        << panel << Look{panel.title, QStringLiteral("13:30"), 540};
    QTest::newRow("its title changed") << panel << Look{QStringLiteral("库存"), panel.time, 540};
    QTest::newRow("it grew") << panel << Look{panel.title, panel.time, 560};
    QTest::newRow("a box without a title")
        << Look{QString(), panel.time, 540} << Look{QString(), QStringLiteral("13:30"), 540};
}

// What the window holds once the box's picture is current again, against a window Qt painted
// alone.
void TestGroupBoxPicture::aBoxPaintedFromItsPictureLooksAsDrawn()
{
    QFETCH(Look, before);
    QFETCH(Look, after);
    Panel pictured(before);
    auto *picture = new GroupBoxPicture(pictured.box);
    // Each change is followed by a grab checked for null and then by a wait on isCurrent(), in
    // that order; the image compared is taken only after the second wait.
    QVERIFY(!pictured.held().isNull());
    QTRY_VERIFY(picture->isCurrent());
    pictured.show(after);
    QVERIFY(!pictured.held().isNull());
    QTRY_VERIFY(picture->isCurrent());
    const QImage fromPicture = pictured.held();
    // The reference panel has no picture and is built directly in the after look, so any trace of
    // the before look left in the pictured window makes the images differ.
    Panel plain(after);
    QCOMPARE(fromPicture, plain.held());
}

QTEST_MAIN(TestGroupBoxPicture)
#include "test_groupboxpicture.moc"
