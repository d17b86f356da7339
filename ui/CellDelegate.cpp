#include "ui/CellDelegate.h"

#include "ui/CellText.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHelpEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

namespace {

// Pixels between a cell's text and its left and right edges.
constexpr int CellPadding = 2;

// The characters of prices, stock counts and times.
const QString NumberCharacters = QStringLiteral("0123456789,.:-/ ");

// Characters drawn one glyph each, in order, with no shaping and no kerning: the CJK ideographs,
// symbols and full-width forms (a CJK font spaces them evenly).
bool isEvenlySpaced(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x2E80 && u < 0xA000) || (u >= 0xF900 && u < 0xFB00) || (u >= 0xFE30 && u < 0xFE50) ||
           (u >= 0xFF00 && u < 0xFFF0);
}

// Whether kerning moves any pair of `characters` in `font`: a text of them laid out is then not
// the sum of its glyphs' advances.
bool kernsAnyPair(const QFont &font, const QString &characters)
{
    const QFontMetricsF metrics(font);
    for (const QChar a : characters) {
        for (const QChar b : characters) {
            const QString pair = QString(a) + b;
            if (metrics.horizontalAdvance(pair) !=
                metrics.horizontalAdvance(a) + metrics.horizontalAdvance(b))
                return true;
        }
    }
    return false;
}

// The text area of a cell: its last pixels are the grid's, then the padding.
QRect textArea(const QStyleOptionViewItem &option)
{
    return option.rect.adjusted(CellPadding, 0, -1 - CellPadding, -1);
}

// Where a line of text in `metrics`' font starts, left in `area` and centred in its height.
QPoint baselineIn(const QRect &area, const QFontMetrics &metrics)
{
    return {area.left(), area.top() + (area.height() + metrics.ascent() - metrics.descent()) / 2};
}

} // namespace

QStringList cellFontFamilies()
{
    return {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")};
}

CellDelegate::CellDelegate(QObject *parent, Overflow overflow)
    : QStyledItemDelegate(parent), m_overflow(overflow)
{
}

void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(option.rect.adjusted(0, 0, -1, -1), option.palette.brush(QPalette::Highlight));
    const QString text = index.data().toString();
    if (text.isEmpty())
        return;
    const QRect area = textArea(option);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const Qt::Alignment alignment = QStyle::visualAlignment(option.direction, option.displayAlignment);
    // The glyphs are placed from the left on the cell's middle line; any other placing is the
    // text layout's.
    const bool fromLeft =
        option.direction == Qt::LeftToRight && (alignment & Qt::AlignLeft) && (alignment & Qt::AlignVCenter);
    if (fromLeft &&
        drawGlyphs(painter, baselineIn(area, option.fontMetrics), text, option.font, area.width()))
        return;
    const CellText shown =
        m_overflow == Overflow::Elide
            ? CellText{option.fontMetrics.elidedText(text, Qt::ElideRight, area.width()), option.font, false}
            : fitCellText(text, option.font, area.width());
    painter->save();
    painter->setFont(shown.font);
    if (fromLeft) {
        painter->drawText(baselineIn(area, QFontMetrics(shown.font)), shown.text);
    } else {
        painter->setLayoutDirection(option.direction);
        painter->drawText(area, int(alignment) | Qt::TextSingleLine, shown.text);
    }
    painter->restore();
}

// A cell not shown whole has its whole text as a tooltip, plain whatever it holds; a marked name
// has what its marks mean first.
bool CellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                             const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data().toString();
    QStringList tip(index.data(Qt::ToolTipRole).toString());
    tip.removeAll(QString());
    if (!text.isEmpty() && !fitCellText(text, option.font, textArea(option).width()).whole)
        tip << text;
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(),
                       Qt::convertFromPlainText(tip.join(QLatin1Char('\n')), Qt::WhiteSpaceNoWrap), view,
                       option.rect);
    return true;
}

// Draws a text that fits (or, eliding, its start up to an ellipsis) from its characters' glyphs,
// each looked up once, instead of laying out and shaping every cell of a page anew at each paint.
// False, having drawn nothing, for a text that does not fit or holds a character that needs
// shaping, kerning or another font.
bool CellDelegate::drawGlyphs(QPainter *painter, QPoint baseline, const QString &text, const QFont &font,
                              int width) const
{
    if (m_glyphs.empty() || font != m_font)
        useFont(font);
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
        if (x + glyph.advance > width) {
            if (m_overflow == Overflow::Fit || !elide(indexes, positions, x, width))
                return false;
            break;
        }
        indexes.append(glyph.index);
        positions.append(QPointF(x, 0));
        x += glyph.advance;
    }
    QGlyphRun run;
    run.setRawFont(m_rawFont);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    painter->drawGlyphRun(baseline, run);
    return true;
}

// Takes glyphs off the end of a run that ends at `end` until an ellipsis fits after them within
// `width`, and adds it. False where the font has no ellipsis of its own or not even it fits.
bool CellDelegate::elide(QList<quint32> &indexes, QList<QPointF> &positions, qreal end, int width) const
{
    while (!indexes.isEmpty() && end + m_ellipsis.advance > width) {
        end = positions.last().x();
        indexes.removeLast();
        positions.removeLast();
    }
    if (m_ellipsis.index == 0 || end + m_ellipsis.advance > width)
        return false;
    indexes.append(m_ellipsis.index);
    positions.append(QPointF(end, 0));
    return true;
}

void CellDelegate::useFont(const QFont &font) const
{
    m_font = font;
    m_rawFont = QRawFont::fromFont(font);
    m_glyphs.assign(0x10000, {});
    m_ellipsis = {};
    quint32 index = 0;
    int count = 1;
    const QChar ellipsis(0x2026);
    QPointF advance;
    if (m_rawFont.glyphIndexesForChars(&ellipsis, 1, &index, &count) && index != 0 &&
        m_rawFont.advancesForGlyphIndexes(&index, &advance, 1))
        m_ellipsis = {index, advance.x()};
    m_numbersUnkerned = !font.kerning() || !kernsAnyPair(font, NumberCharacters);
}

CellDelegate::Glyph CellDelegate::lookUp(QChar c) const
{
    Glyph glyph{0, 0.0};
    const bool plain = isEvenlySpaced(c) || (m_numbersUnkerned && NumberCharacters.contains(c)) ||
                       (!m_font.kerning() && c.unicode() >= 0x20 && c.unicode() < 0x7F);
    quint32 index = 0;
    int count = 1;
    if (!plain || !m_rawFont.glyphIndexesForChars(&c, 1, &index, &count) || index == 0)
        return glyph;
    QPointF advance;
    if (m_rawFont.advancesForGlyphIndexes(&index, &advance, 1))
        glyph = {index, advance.x()};
    return glyph;
}
