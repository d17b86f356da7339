#include "ui/TextAntialiasing.h"

#include <QImage>
#include <QLabel>

bool drawsColouredText(const QFont &font)
{
    // A widget's picture keeps the way the widget draws its text.
    QLabel probe(QStringLiteral("10:00"));
    probe.setFont(font);
    probe.resize(probe.sizeHint());
    const QImage shown = probe.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shown.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            if (qRed(line[x]) != qGreen(line[x]) || qGreen(line[x]) != qBlue(line[x]))
                return true;
        }
    }
    return false;
}
