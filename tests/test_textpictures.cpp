/*
 * Checks that TextPictures draws a text exactly as the glyph run itself would, and that it refuses
 * a text it cannot keep. Each case builds a glyph run with glyphsOf and paints it on a plain
 * ground image. It draws the run once through TextPictures::draw and once straight through
 * QPainter. The two images must match pixel for pixel. A text that is too wide, too low or too
 * long must make draw return false and leave the image untouched, so the caller draws it.
 */
#include "ui/TextPictures.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTest>

namespace {

// These colours are opaque ARGB values. With alpha 0xff a premultiplied pixel stores the same
// value, so a pixel can be compared with them exactly.
constexpr QRgb Black = 0xff000000;
constexpr QRgb White = 0xffffffff;
constexpr QRgb Selection = 0xff3399ff;

// glyphsOf uses this family unless a case names another one.
const QString GridFont = QStringLiteral("WenQuanYi Micro Hei");
// An outline font Qt blends through gamma tables.
const QString WindowFont = QStringLiteral("Noto Sans CJK SC");

// A text's glyphs in a 12-pixel font, one after another as the grid places them.
QGlyphRun glyphsOf(const QString &text, const QString &family = GridFont)
{
    QFont font(family);
    font.setPixelSize(12);
    const QRawFont raw = QRawFont::fromFont(font);
    // count goes in as the capacity of indexes and comes back as the number of glyphs written.
    // Only that many advances are then asked for.
    QList<quint32> indexes(text.size());
    int count = int(indexes.size());
    raw.glyphIndexesForChars(text.constData(), int(text.size()), indexes.data(), &count);
    QList<QPointF> advances(text.size());
    raw.advancesForGlyphIndexes(indexes.constData(), advances.data(), count);
    QList<QPointF> positions;
    // Each glyph starts where the one before it ends, on baseline y 0. For example, advances 6, 12
    // and 6 give x positions 0, 6 and 18.
    qreal x = 0;
    for (const QPointF &advance : advances) {
        positions.append(QPointF(x, 0));
        x += advance.x();
    }
    // These positions are relative to the point given to drawGlyphRun or draw, so the same run can
    // be drawn at any baseline.
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    return run;
}

QImage ground(QRgb colour)
{
    // Both images start as identical 120x60 grounds, so any difference comes only from how the
    // text was blended onto them.
    QImage image(120, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

} // namespace

class TestTextPictures : public QObject
{
    Q_OBJECT

private slots:
    void aCopiedTextIsTheDrawnText_data();
    void aCopiedTextIsTheDrawnText();
    void aTextThatWouldLeaveItsAreaIsLeftToTheCaller_data();
    void aTextThatWouldLeaveItsAreaIsLeftToTheCaller();
};

void TestTextPictures::aCopiedTextIsTheDrawnText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<QString>("family");
    QTest::newRow("a price with a full-width yuan sign") << QStringLiteral("￥159.00") << White << GridFont;
    QTest::newRow("a channel in Chinese") << QStringLiteral("聚划算") << White << GridFont;
    QTest::newRow("a stock count on the selection colour")
        << QStringLiteral("99999") << Selection << GridFont;
    QTest::newRow("the mobile mark") << QStringLiteral("是") << White << GridFont;
    QTest::newRow("Latin letters with overhangs") << QStringLiteral("fj/Wy_(T)") << White << GridFont;
    QTest::newRow("a channel in a font blended through gamma tables")
        << QStringLiteral("聚划算") << White << WindowFont;
    QTest::newRow("a price in a font blended through gamma tables, selected")
        << QStringLiteral("￥159.00") << Selection << WindowFont;
}

// Drawn twice, at two places, through the pictures, against the glyphs drawn at the same places:
// the first makes the picture, the second copies it.
void TestTextPictures::aCopiedTextIsTheDrawnText()
{
    QFETCH(QString, text);
    QFETCH(QRgb, colour);
    QFETCH(QString, family);
    const QGlyphRun run = glyphsOf(text, family);
    // The area is inset 2 pixels from the image. A 12-pixel text at baseline y 20 or y 45 stays
    // inside it.
    const QRect area(2, 2, 116, 56);
    QImage copied = ground(colour);
    QImage drawn = ground(colour);
    TextPictures pictures;
    // The first baseline has no picture yet and draws one; the second reuses it. Each pass paints
    // both images the same way.
    for (const QPoint baseline : {QPoint(4, 20), QPoint(9, 45)}) {
        QPainter onCopied(&copied);
        onCopied.setPen(QColor::fromRgba(Black));
        // Every text in these cases fits its area, so draw must report that it drew.
        QVERIFY(pictures.draw(&onCopied, baseline, text, run, Black, colour, area));
        QPainter onDrawn(&drawn);
        onDrawn.setPen(QColor::fromRgba(Black));
        onDrawn.drawGlyphRun(baseline, run);
    }
    // QImage equality compares format, size and every pixel, so a single blended pixel that
    // differs fails the case.
    QCOMPARE(copied, drawn);
}

void TestTextPictures::aTextThatWouldLeaveItsAreaIsLeftToTheCaller_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("area");
    // Only 30 pixels of width leave no room for the eight characters of the price.
    QTest::newRow("a text wider than its area") << QStringLiteral("￥159.00") << QRect(2, 2, 30, 56);
    // The area ends at y 13, but the baseline is at y 20, so the glyphs fall below it.
    QTest::newRow("a text lower than its area") << QStringLiteral("聚划算") << QRect(2, 2, 116, 12);
    QTest::newRow("a text longer than is kept")
        << QStringLiteral("【整点秒杀】纯棉圆领短袖T恤") << QRect(0, 0, 120, 60);
}

void TestTextPictures::aTextThatWouldLeaveItsAreaIsLeftToTheCaller()
{
    QFETCH(QString, text);
    QFETCH(QRect, area);
    QImage image = ground(White);
    const QImage before = image;
    TextPictures pictures;
    QPainter painter(&image);
    // A false return with the image unchanged tells the caller to draw the glyphs itself.
    QVERIFY(!pictures.draw(&painter, QPoint(4, 20), text, glyphsOf(text), Black, White, area));
    painter.end();
    QCOMPARE(image, before);
}

QTEST_MAIN(TestTextPictures)
#include "test_textpictures.moc"
