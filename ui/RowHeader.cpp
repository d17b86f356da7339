#include "ui/RowHeader.h"

#include "ui/TextAntialiasing.h"

#include <QEvent>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionHeaderV2>

#include <cmath>

namespace {

// Longer texts are drawn each time: their key would cost what the copy saves.
constexpr qsizetype LongestKeptText = 64;
constexpr int KeptSections = 256;

bool allOpaque(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    return true;
}

} // namespace

RowHeader::RowHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent), m_sections(KeptSections)
{
    setSectionsClickable(true);
    m_keepsSections = !drawsColouredText(font());
}

void RowHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // Copies only onto pixels, at a whole scale, where they land exactly where the drawing would,
    // and only grey text; a printer or a PDF gets the drawing.
    const qreal scale = painter->device()->devicePixelRatioF();
    if (!m_keepsSections || !rect.isValid() || painter->paintEngine()->type() != QPaintEngine::Raster ||
        scale != std::round(scale) || !painter->transform().isIdentity()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyleOptionHeaderV2 look;
    initStyleOption(&look);
    initStyleOptionForIndex(&look, logicalIndex);
    if (look.text.size() > LongestKeptText || !look.icon.isNull()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const Look key{look.text,
                   rect.size(),
                   int(scale),
                   int(look.state),
                   int(look.position) << 8 | int(look.selectedPosition),
                   int(look.textAlignment),
                   int(look.palette.currentColorGroup())};
    if (const QPixmap *kept = m_sections.object(key)) {
        painter->drawPixmap(rect.topLeft(), *kept);
        return;
    }
    const QPixmap drawn = drawnSection(*painter, rect, logicalIndex);
    if (drawn.isNull()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    painter->drawPixmap(rect.topLeft(), drawn);
    m_sections.insert(key, new QPixmap(drawn));
}

// The section drawn as it would be onto the header, with the header's painter's font and pen;
// null if the style leaves any pixel of it uncovered, as the copy would then not blend the same.
QPixmap RowHeader::drawnSection(const QPainter &like, const QRect &rect, int logicalIndex) const
{
    const qreal scale = like.device()->devicePixelRatioF();
    QImage image(rect.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setFont(like.font());
        painter.setPen(like.pen());
        painter.setBrush(like.brush());
        painter.setLayoutDirection(like.layoutDirection());
        painter.setRenderHints(like.renderHints());
        painter.translate(-rect.topLeft());
        QHeaderView::paintSection(&painter, rect, logicalIndex);
    }
    if (!allOpaque(image))
        return {};
    return QPixmap::fromImage(image.convertToFormat(QImage::Format_RGB32));
}

void RowHeader::changeEvent(QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FontChange || type == QEvent::PaletteChange || type == QEvent::StyleChange ||
        type == QEvent::LayoutDirectionChange) {
        m_sections.clear();
        m_keepsSections = !drawsColouredText(font());
    }
    QHeaderView::changeEvent(event);
}
