#pragma once

#include <QObject>

class QWidget;

// Qt's raster engine hands a gradient, translucent or pixmap fill of more than 96 rows to its
// thread pool and waits for it. On a scroll bar or a group box's frame the hand-over costs many
// times the drawing itself: a scroll bar took 2 ms a paint. A widget given to this filter paints
// in bands of fewer rows, each limited to its band as a covered part of a window is, so the same
// pixels come from the window thread alone.
class BandedPainting : public QObject
{
public:
    static constexpr int BandRows = 64;

    using QObject::QObject;

    // Paints `widget`'s scroll bars and group boxes, and those of its children, in bands.
    static void applyTo(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_painting = false;
};
