#pragma once

#include "ui/TextPictures.h"

#include <QFont>
#include <QRawFont>
#include <QStyledItemDelegate>

#include <vector>

// The grid's cells drawn plainly: the selection colour, then one line of text cut with an
// ellipsis. The style's own item drawing lays every cell's text out in full and costs several
// times more.
class CellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    struct Glyph
    {
        quint32 index = 0;    // 0: drawn by the text layout instead
        qreal advance = -1.0; // below 0: not looked up yet
    };

    // Where a cell's text is drawn: its area, and the colour that alone fills it (0 if none does).
    struct Ground
    {
        QRect area;
        QRgb colour;
    };

    bool drawGlyphs(QPainter *painter, QPoint baseline, const QString &text, const QFont &font, int width,
                    const Ground &ground) const;
    Glyph lookUp(QChar c) const;

    mutable QFont m_font;
    mutable QRawFont m_rawFont;
    mutable std::vector<Glyph> m_glyphs;
    mutable TextPictures m_pictures;
    mutable bool m_greyText = false;
};
