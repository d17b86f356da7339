#include "ui/GroupBoxPicture.h"

#include "ui/BandedPainting.h"

#include <QGroupBox>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

GroupBoxPicture::GroupBoxPicture(QGroupBox *box) : QObject(box), m_box(box)
{
    box->installEventFilter(this);
}

void GroupBoxPicture::applyTo(QWidget *widget)
{
    for (QGroupBox *box : widget->findChildren<QGroupBox *>())
        new GroupBoxPicture(box);
}

GroupBoxPicture::Look GroupBoxPicture::currentLook() const
{
    return {m_box->size(), m_box->devicePixelRatioF(), m_box->title(), m_box->isEnabled(),
            m_box->isActiveWindow()};
}

bool GroupBoxPicture::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        m_picture = {};
        return false;
    case QEvent::Paint:
        return !m_drawing && paintFromPicture(*static_cast<QPaintEvent *>(event));
    default:
        return false;
    }
}

// Copies the part to paint from the picture; false, with nothing done, while the picture is not
// up to date (it is drawn again once the window has painted: a widget cannot be drawn
// elsewhere while it paints), where a copy would not land exactly where the drawing would, or
// where the box draws what changes by itself (a check box in its title).
bool GroupBoxPicture::paintFromPicture(const QPaintEvent &event)
{
    const Look look = currentLook();
    if (look.scale != std::round(look.scale) || m_box->isCheckable())
        return false;
    if (m_picture.isNull() || !(look == m_look)) {
        if (!m_redrawQueued) {
            m_redrawQueued = true;
            QMetaObject::invokeMethod(this, &GroupBoxPicture::drawPicture, Qt::QueuedConnection);
        }
        return false;
    }
    QPainter painter(m_box);
    if (painter.paintEngine()->type() != QPaintEngine::Raster)
        return false;
    // In bands: the engine hands a taller copy to its thread pool and waits for it.
    for (const QRect &part : event.region()) {
        for (int top = part.top(); top <= part.bottom(); top += BandedPainting::BandRows) {
            const QRect band(part.left(), top, part.width(),
                             std::min(BandedPainting::BandRows, part.bottom() + 1 - top));
            painter.drawPixmap(
                band, m_picture,
                QRectF(QPointF(band.topLeft()) * look.scale, QSizeF(band.size()) * look.scale));
        }
    }
    return true;
}

// The box's window colour, which its window paints under it, then the box.
void GroupBoxPicture::drawPicture()
{
    m_redrawQueued = false;
    const Look look = currentLook();
    QPixmap picture(look.size * look.scale);
    picture.setDevicePixelRatio(look.scale);
    m_drawing = true;
    m_box->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    m_drawing = false;
    m_picture = picture;
    m_look = look;
}
