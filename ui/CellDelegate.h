#pragma once

#include <QFont>
#include <QRawFont>
#include <QStyledItemDelegate>

#include <vector>

// The families of the cells' font: CJK fonts, so that the glyphs of a name come from the font
// itself, not from a fallback only the text layout finds. WenQuanYi Micro Hei has TrueType
// outlines, whose glyphs Qt blends plainly; those of Noto Sans CJK it blends through gamma tables.
QStringList cellFontFamilies();

// The grid's cells drawn plainly: the selection colour, then one line of text, narrower or cut
// where it does not fit (see CellText), with its whole text as a tooltip then. The style's own
// item drawing lays every cell's text out in full, though a cell shows one line of it.
class CellDelegate : public QStyledItemDelegate
{
public:
    // What a text wider than its cell shows: narrower, smaller or cut as CellText has it, or its
    // start up to an ellipsis, as the style's own item drawing elides.
    enum class Overflow { Fit, Elide };

    explicit CellDelegate(QObject *parent = nullptr, Overflow overflow = Overflow::Fit);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    struct Glyph
    {
        quint32 index = 0;    // 0: drawn by the text layout instead
        qreal advance = -1.0; // below 0: not looked up yet
    };

    bool drawGlyphs(QPainter *painter, QPoint baseline, const QString &text, const QFont &font,
                    int width) const;
    bool elide(QList<quint32> &indexes, QList<QPointF> &positions, qreal end, int width) const;
    void useFont(const QFont &font) const;
    Glyph lookUp(QChar c) const;

    Overflow m_overflow;
    mutable QFont m_font;
    mutable QRawFont m_rawFont;
    mutable std::vector<Glyph> m_glyphs;
    mutable Glyph m_ellipsis;
    // The font moves no pair of the characters of numbers against each other.
    mutable bool m_numbersUnkerned = false;
};
