#pragma once

#include <QFont>
#include <QRawFont>
#include <QStyledItemDelegate>

#include <vector>

// The grid's cells drawn plainly: the selection colour, then one line of text, narrower or cut
// where it does not fit (see CellText), with its whole text as a tooltip then. The style's own
// item drawing lays every cell's text out in full, though a cell shows one line of it.
class CellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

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
    void useFont(const QFont &font) const;
    Glyph lookUp(QChar c) const;

    mutable QFont m_font;
    mutable QRawFont m_rawFont;
    mutable std::vector<Glyph> m_glyphs;
    // The font moves no pair of the characters of numbers against each other.
    mutable bool m_numbersUnkerned = false;
};
