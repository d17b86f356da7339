#pragma once

#include <QObject>
#include <QPoint>

#include <functional>
#include <vector>

class QWidget;

// Lets the user drag edges that a header view offers no handle for. Each edge names the widget
// it lies on and, for a point, whether the point is on it: `grab` then answers the function that
// applies a drag of so many pixels (empty when the point is elsewhere).
class HeaderEdgeDrag : public QObject
{
public:
    using Resize = std::function<void(int moved)>;
    struct Edge
    {
        QWidget *widget;
        Qt::Orientation orientation; // Horizontal: dragged sideways
        std::function<Resize(QPoint)> grab;
    };

    HeaderEdgeDrag(std::vector<Edge> edges, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const Edge *edgeAt(QObject *watched, QPoint at, Resize *resize) const;
    void showCursor(QWidget *widget, const Edge *edge);

    std::vector<Edge> m_edges;
    Resize m_dragging;
    Qt::Orientation m_draggingOrientation = Qt::Horizontal;
    QPoint m_origin;
    QWidget *m_cursorOn = nullptr;
};
