#include "ui/BandedPainting.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

void BandedPainting::applyTo(QWidget *widget)
{
    auto *filter = new BandedPainting(widget);
    for (QScrollBar *bar : widget->findChildren<QScrollBar *>())
        bar->installEventFilter(filter);
    for (QGroupBox *box : widget->findChildren<QGroupBox *>())
        box->installEventFilter(filter);
}

// The widget's paint event is sent once a band, with the engine's system clip, where the window
// limits a widget's painting, narrowed to the band: no drawing of the widget's or its style's can
// pass it, whatever clip they set themselves.
bool BandedPainting::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (m_painting || event->type() != QEvent::Paint || !widget || widget->height() <= BandRows)
        return false;
    QPaintEngine *engine = nullptr;
    QTransform toDevice;
    {
        QPainter probe(widget);
        engine = probe.paintEngine();
        toDevice = probe.deviceTransform();
    }
    if (!engine)
        return false;
    const QRegion whole = engine->systemClip();
    const QRegion region = static_cast<QPaintEvent *>(event)->region();
    m_painting = true;
    for (int top = 0; top < widget->height(); top += BandRows) {
        const QRect band(0, top, widget->width(), BandRows);
        const QRegion inDevice = toDevice.map(QRegion(band));
        const QRegion clip = whole.isEmpty() ? inDevice : whole.intersected(inDevice);
        if (clip.isEmpty() || !region.intersects(band))
            continue;
        engine->setSystemClip(clip);
        QPaintEvent part(region.intersected(band));
        QCoreApplication::sendEvent(widget, &part);
    }
    engine->setSystemClip(whole);
    m_painting = false;
    return true;
}
