/*
 * Watches each edge's widget for mouse events. A plain hover over a point that some edge's grab
 * accepts shows a split cursor, and a left press there starts a drag. Each later press, move or
 * release then passes the on-screen distance from the press to the stored resize function, until
 * the left button is released. Events that hit no edge are left to the widget.
 */
#include "ui/HeaderEdgeDrag.h"

#include <QMouseEvent>
#include <QWidget>

HeaderEdgeDrag::HeaderEdgeDrag(std::vector<Edge> edges, QObject *parent)
    : QObject(parent), m_edges(std::move(edges))
{
    for (const Edge &edge : m_edges) {
        edge.widget->installEventFilter(this);
        // Tracking delivers moves with no button held, which hovering needs in order to show the
        // cursor.
        edge.widget->setMouseTracking(true);
    }
}

const HeaderEdgeDrag::Edge *HeaderEdgeDrag::edgeAt(QObject *watched, QPoint at, Resize *resize) const
{
    for (const Edge &edge : m_edges) {
        if (edge.widget != watched)
            continue;
        // The first edge on this widget whose grab returns a non-empty function wins, so the order
        // of m_edges settles overlaps.
        if (Resize found = edge.grab(at)) {
            *resize = std::move(found);
            return &edge;
        }
    }
    return nullptr;
}

void HeaderEdgeDrag::showCursor(QWidget *widget, const Edge *edge)
{
    if (edge) {
        widget->setCursor(edge->orientation == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
        // Remembered so that only the widget given the cursor later has it unset.
        m_cursorOn = widget;
    } else if (m_cursorOn == widget) {
        widget->unsetCursor();
        m_cursorOn = nullptr;
    }
}

bool HeaderEdgeDrag::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // During a drag the split cursor stays, even after the pointer leaves the widget.
    if (type == QEvent::Leave && !m_dragging && watched == m_cursorOn)
        showCursor(m_cursorOn, nullptr);
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint at = mouse->position().toPoint();
    // Measured on the screen: a drag may move the widget it started on.
    const QPoint global = mouse->globalPosition().toPoint();
    if (m_dragging) {
        const QPoint moved = global - m_origin;
        // Only the axis of the edge counts: a press at x 100 moved to x 130 gives 30. The release
        // is applied before the drag ends.
        m_dragging(m_draggingOrientation == Qt::Horizontal ? moved.x() : moved.y());
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
            m_dragging = {};
        // Every mouse event is consumed during a drag, so the header never sees any of them.
        return true;
    }
    // Other drags (the header's own resizing, a selection) pass over the edges untouched.
    const bool hover = type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton;
    const bool press = type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton;
    if (!hover && !press)
        return false;
    Resize resize;
    const Edge *edge = edgeAt(watched, at, &resize);
    if (hover)
        showCursor(static_cast<QWidget *>(watched), edge);
    if (!edge)
        return false;
    if (press) {
        m_dragging = std::move(resize);
        m_draggingOrientation = edge->orientation;
        m_origin = global;
    }
    return true;
}
