#pragma once

#include <QCache>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRgb>
#include <QString>

class QGlyphRun;
class QPainter;
class QRect;

// The short texts of the grid's cells (prices, channels, stock counts, the mobile mark) drawn once
// onto each plain ground they are shown on, then copied. Qt blends a glyph pixel by pixel (through
// gamma tables for a font like Noto Sans CJK), much of painting a page; a copy of the same pixels
// costs a fraction of it.
class TextPictures
{
public:
    static constexpr qsizetype LongestText = 12;

    // Draws `run`, the glyphs of `text`, at `baseline` in `colour` over an `area` that holds only
    // `ground`. False, having drawn nothing, where a copy could differ from drawing: a long text,
    // one that would leave the area, or a painter that is not a plain raster at a scale of 1.
    bool draw(QPainter *painter, QPoint baseline, const QString &text, const QGlyphRun &run, QRgb colour,
              QRgb ground, const QRect &area);
    // Forgets every picture: the font changed.
    void clear() { m_pictures.clear(); }

private:
    struct Key
    {
        QString text;
        QRgb colour;
        QRgb ground;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.text, key.colour, key.ground);
    }

    // The pixels a text changes, and where they start from its origin on the baseline; not
    // `whole` for a text that reaches the edge of the canvas it was drawn on.
    struct Picture
    {
        QImage image;
        QPoint offset;
        bool whole = true;
    };

    Picture picture(const Key &key, const QGlyphRun &run);

    QCache<Key, Picture> m_pictures{2048};
};
