#pragma once

#include <QFont>
#include <QString>

// A cell's text as shown in a width: whole in the cell's font where it fits; else narrower or
// smaller, down to a floor; else cut, a number (a price, a stock count) only after its decimal
// point, so that it never reads as a smaller one.
struct CellText
{
    QString text;
    QFont font;
    bool whole = true; // the text unchanged, in the cell's own font
};

CellText fitCellText(const QString &text, const QFont &font, qreal width);
