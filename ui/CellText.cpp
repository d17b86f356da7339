#include "ui/CellText.h"

#include <QFontMetricsF>

#include <array>

namespace {

// The narrower and smaller fonts tried in turn: stretch in percent, size against the cell's.
struct Step
{
    int stretch;
    qreal size;
};
constexpr std::array<Step, 4> Steps{{{87, 1.0}, {75, 1.0}, {75, 11.0 / 12}, {75, 10.0 / 12}}};
constexpr qreal FloorWidth = 0.75 * 10.0 / 12; // the floor's width against the cell font's

QFont stepFont(const QFont &font, Step step)
{
    QFont shown = font;
    shown.setStretch(step.stretch);
    if (font.pixelSize() > 0)
        shown.setPixelSize(qRound(font.pixelSize() * step.size));
    else
        shown.setPointSizeF(font.pointSizeF() * step.size);
    return shown;
}

// Where the decimals of a number such as "￥1,299.50" or "12.5" start (its decimal point), or -1.
qsizetype decimalPoint(const QString &text)
{
    const qsizetype point = text.lastIndexOf(QLatin1Char('.'));
    if (point < 1 || point == text.size() - 1 || !text.at(point - 1).isDigit())
        return -1;
    for (qsizetype i = point + 1; i < text.size(); ++i) {
        if (!text.at(i).isDigit())
            return -1;
    }
    return point;
}

// A number in `font` with as many decimals as fit, the cut marked by an ellipsis; empty when
// not even the part before the decimal point fits.
QString withoutLastDecimals(const QString &text, qsizetype point, const QFont &font, qreal width)
{
    const QFontMetricsF metrics(font);
    const QString ellipsis(QChar(0x2026));
    for (qsizetype end = text.size() - 1; end > point; --end) {
        const QString cut = text.left(end) + ellipsis;
        if (metrics.horizontalAdvance(cut) <= width)
            return cut;
    }
    for (const QString &cut : {text.left(point) + ellipsis, text.left(point)}) {
        if (metrics.horizontalAdvance(cut) <= width)
            return cut;
    }
    return {};
}

} // namespace

CellText fitCellText(const QString &text, const QFont &font, qreal width)
{
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural <= width)
        return {text, font, true};
    // A long name cannot fit at any step: it is cut in the cell's font without trying them.
    if (natural * FloorWidth <= width * 1.1) {
        for (const Step step : Steps) {
            const QFont shown = stepFont(font, step);
            if (QFontMetricsF(shown).horizontalAdvance(text) <= width)
                return {text, shown, false};
        }
    }
    const qsizetype point = decimalPoint(text);
    if (point > 0) {
        const QFont floor = stepFont(font, Steps.back());
        const QString cut = withoutLastDecimals(text, point, floor, width);
        if (!cut.isEmpty())
            return {cut, floor, false};
    }
    return {QFontMetricsF(font).elidedText(text, Qt::ElideRight, width), font, false};
}
