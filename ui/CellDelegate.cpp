#include "ui/CellDelegate.h"

#include "ui/TextAntialiasing.h"

#include <QGlyphRun>
#include <QPainter>

namespace {

// Pixels between a cell's text and its left and right edges.
constexpr int CellPadding = 2;

// Characters drawn one glyph each, in order, with no shaping: Latin, general punctuation, and
// the CJK ideographs, symbols and full-width forms.
bool needsNoShaping(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u < 0x300) || (u >= 0x2000 && u < 0x2070) ||
           (u >= 0x2E80 && u < 0xA000) || (u >= 0xF900 && u < 0xFB00) || (u >= 0xFE30 && u < 0xFE50) ||
           (u >= 0xFF00 && u < 0xFFF0);
}

} // namespace

void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QRect cell = option.rect.adjusted(0, 0, -1, -1); // the last pixels are the grid's
    if (selected)
        painter->fillRect(cell, option.palette.brush(QPalette::Highlight));
    const QString text = index.data().toString();
    if (text.isEmpty())
        return;
    const QRect area = cell.adjusted(CellPadding, 0, -CellPadding, 0);
    const QFontMetrics &metrics = option.fontMetrics;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QPoint baseline(area.left(),
                          area.top() + (area.height() + metrics.ascent() - metrics.descent()) / 2);
    const QBrush &background = option.palette.brush(selected ? QPalette::Highlight : QPalette::Base);
    const Ground ground{cell, background.style() == Qt::SolidPattern ? background.color().rgba() : 0};
    if (drawGlyphs(painter, baseline, text, option.font, area.width(), ground))
        return;
    const QString shown = metrics.horizontalAdvance(text) <= area.width()
                              ? text
                              : metrics.elidedText(text, Qt::ElideRight, area.width());
    painter->drawText(baseline, shown);
}

// Draws a text that fits from its characters' glyphs, each looked up once: laying out and
// shaping every cell of a page anew made up most of its painting. False, having drawn
// nothing, for a text that does not fit or holds a character that needs shaping or another
// font.
bool CellDelegate::drawGlyphs(QPainter *painter, QPoint baseline, const QString &text, const QFont &font,
                              int width, const Ground &ground) const
{
    if (m_glyphs.empty() || font != m_font) {
        m_font = font;
        m_rawFont = QRawFont::fromFont(font);
        m_glyphs.assign(0x10000, {});
        m_pictures.clear();
        m_greyText = !drawsColouredText(font);
    }
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(text.size());
    positions.reserve(text.size());
    qreal x = 0;
    for (const QChar c : text) {
        Glyph &glyph = m_glyphs[c.unicode()];
        if (glyph.advance < 0)
            glyph = lookUp(c);
        if (glyph.index == 0)
            return false;
        indexes.append(glyph.index);
        positions.append(QPointF(x, 0));
        x += glyph.advance;
        if (x > width)
            return false;
    }
    QGlyphRun run;
    run.setRawFont(m_rawFont);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    // A copy of the same pixels, where the cell's ground is plain and text is grey.
    if (m_greyText && m_pictures.draw(painter, baseline, text, run, painter->pen().color().rgba(),
                                      ground.colour, ground.area))
        return true;
    painter->drawGlyphRun(baseline, run);
    return true;
}

CellDelegate::Glyph CellDelegate::lookUp(QChar c) const
{
    Glyph glyph{0, 0.0};
    quint32 index = 0;
    int count = 1;
    if (!needsNoShaping(c) || !m_rawFont.glyphIndexesForChars(&c, 1, &index, &count) || index == 0)
        return glyph;
    QPointF advance;
    if (m_rawFont.advancesForGlyphIndexes(&index, &advance, 1))
        glyph = {index, advance.x()};
    return glyph;
}
