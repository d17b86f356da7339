#include "ui/TextAntialiasing.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QLabel>

namespace {

// A widget's picture keeps the way the widget draws its text.
bool colouredInAPicture(const QFont &font)
{
    QLabel label(QStringLiteral("10:00"));
    label.setFont(font);
    label.resize(label.sizeHint());
    const QImage shown = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shown.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            if (qRed(line[x]) != qGreen(line[x]) || qGreen(line[x]) != qBlue(line[x]))
                return true;
        }
    }
    return false;
}

} // namespace

// Asked by the row header and the cells of one grid alike, each time their font changes: the
// probe is drawn once a font. Widgets live on the window thread alone.
bool drawsColouredText(const QFont &font)
{
    static QHash<QString, bool> known;
    const QString key = font.key();
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    return known[key] = colouredInAPicture(font);
}
