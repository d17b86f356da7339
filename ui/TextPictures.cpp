/*
 * Keeps a picture of the pixels each short text changes for each colour and ground, and draws a
 * cell's text by copying its picture wherever the painter would give the same pixels. draw screens
 * the painter, fetches or makes the picture, and refuses a text whose pixels reach its canvas's
 * edge or leave the cell.
 */
#include "ui/TextPictures.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace {

// Room around the text's advance and line on its canvas, for bearings and overhangs.
constexpr int Margin = 6;

// The smallest rectangle holding every pixel of `image` that is not `ground`.
QRect changedPixels(const QImage &image, QRgb ground)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == ground)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

TextPictures::Picture TextPictures::picture(const Key &key, const QGlyphRun &run)
{
    if (const Picture *kept = m_pictures.object(key))
        return *kept;
    const QRawFont font = run.rawFont();
    const QRectF bounds = run.boundingRect();
    // The baseline sits Margin plus the rounded-up ascent below the top: with an ascent of 10.2
    // the origin is (6, 17).
    const QPoint origin(Margin, Margin + int(std::ceil(font.ascent())));
    const QSize size(int(std::ceil(bounds.right())) + 2 * Margin,
                     int(std::ceil(font.ascent() + font.descent())) + 2 * Margin);
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(key.ground);
    {
        QPainter painter(&canvas);
        painter.setPen(QColor::fromRgba(key.colour));
        painter.drawGlyphRun(origin, run);
    }
    Picture made;
    const QRect changed = changedPixels(canvas, key.ground);
    if (!changed.isNull()) {
        made.image = canvas.copy(changed).convertToFormat(QImage::Format_RGB32);
        made.offset = changed.topLeft() - origin;
        // Only pixels inside a one-pixel inset count as whole; ones touching the canvas edge may
        // have been cut off.
        made.whole = QRect(QPoint(1, 1), size - QSize(2, 2)).contains(changed);
    }
    // Empty and partial pictures are kept too, so a text refused once is refused again without
    // drawing; at a cost of 1 each, up to 2048 are kept.
    m_pictures.insert(key, new Picture(made));
    return made;
}

bool TextPictures::draw(QPainter *painter, QPoint baseline, const QString &text, const QGlyphRun &run,
                        QRgb colour, QRgb ground, const QRect &area)
{
    if (text.size() > LongestText || painter->paintEngine()->type() != QPaintEngine::Raster ||
        painter->device()->depth() < 24 || painter->deviceTransform().type() > QTransform::TxTranslate ||
        painter->opacity() != 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
        qAlpha(colour) != 255 || qAlpha(ground) != 255)
        return false;
    const Picture made = picture({text, colour, ground}, run);
    if (!made.whole)
        return false;
    // A text that changes no pixel, such as spaces, leaves only the ground, already there.
    if (made.image.isNull())
        return true;
    const QRect rect(baseline + made.offset, made.image.size());
    // Outside the area lie the grid lines and the next cells, which the copy would cover.
    if (!area.contains(rect))
        return false;
    painter->drawImage(rect.topLeft(), made.image);
    return true;
}
