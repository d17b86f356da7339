#include "ui/BalloonTip.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int Padding = 10;
constexpr int Radius = 6;
constexpr int TailHeight = 16;
constexpr int TailBase = 14;  // width of the tail where it leaves the body
constexpr int TailInset = 10; // from the body's corner to the tail's base
constexpr int MaxTextWidth = 320;

// What a screen reader sees of the balloon: an alert whose name is its text.
class AccessibleBalloon : public QAccessibleWidget
{
public:
    explicit AccessibleBalloon(BalloonTip *balloon) : QAccessibleWidget(balloon, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<const BalloonTip *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *accessibleBalloon(const QString &className, QObject *object)
{
    if (className == QLatin1String("BalloonTip") && object && object->isWidgetType())
        return new AccessibleBalloon(static_cast<BalloonTip *>(object));
    return nullptr;
}

} // namespace

BalloonTip::BalloonTip(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    static const bool accessible = [] {
        QAccessible::installFactory(accessibleBalloon);
        return true;
    }();
    Q_UNUSED(accessible);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setPalette(QToolTip::palette());
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(DefaultTimeout);
    connect(&m_closeTimer, &QTimer::timeout, this, &QWidget::hide);
}

void BalloonTip::showMessage(const QString &text, const QPoint &anchor)
{
    m_text = text;
    QScreen *screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    const QPoint tip(std::clamp(anchor.x(), area.left(), area.right()),
                     std::clamp(anchor.y(), area.top(), area.bottom()));

    const QRect textBounds =
        fontMetrics().boundingRect(QRect(0, 0, MaxTextWidth, 10000), Qt::TextWordWrap, m_text);
    const QSize body(textBounds.width() + 2 * Padding, textBounds.height() + 2 * Padding);
    const QSize whole(std::max(body.width(), TailInset + TailBase + Radius), body.height() + TailHeight);

    // Open towards the larger room, the tail in the corner nearest the point.
    m_tailLeft = tip.x() - area.left() < area.right() - tip.x();
    m_tailTop = tip.y() - area.top() < area.bottom() - tip.y();
    const int bodyTop = m_tailTop ? TailHeight : 0;
    m_textRect = QRect(QPoint(Padding, bodyTop + Padding), textBounds.size());
    const QPoint topLeft(m_tailLeft ? tip.x() : tip.x() - whole.width() + 1,
                         m_tailTop ? tip.y() : tip.y() - whole.height() + 1);
    setGeometry(QRect(topLeft, whole));
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
    update();
    show();
    m_closeTimer.start();
    // Qt announces no tool-tip window as it opens; the balloon is an alert a screen reader
    // should speak, each time it is shown.
    for (const QAccessible::Event type : {QAccessible::ObjectShow, QAccessible::Alert}) {
        QAccessibleEvent event(this, type);
        QAccessible::updateAccessibility(&event);
    }
}

// The body with rounded corners and the tail running from its edge to the corner at the tip.
QPainterPath BalloonTip::outline() const
{
    const int w = width();
    const int bodyTop = m_tailTop ? TailHeight : 0;
    const QRectF body(0, bodyTop, w, height() - TailHeight);
    QPainterPath path;
    path.addRoundedRect(body, Radius, Radius);
    // Drawn for a tail at the bottom right, then mirrored.
    QPolygonF tail;
    const qreal edge = body.height();
    tail << QPointF(w - TailInset - TailBase, edge - 1) << QPointF(w - TailInset, edge - 1)
         << QPointF(w, edge + TailHeight);
    QTransform mirror;
    if (m_tailLeft)
        mirror.translate(w, 0).scale(-1, 1);
    if (m_tailTop)
        mirror.translate(0, height()).scale(1, -1);
    QPainterPath tailPath;
    tailPath.addPolygon(mirror.map(tail));
    tailPath.closeSubpath();
    return path.united(tailPath).simplified();
}

void BalloonTip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::ToolTipText), 1));
    painter.setBrush(palette().color(QPalette::ToolTipBase));
    painter.drawPath(outline().translated(0.5, 0.5));
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawText(m_textRect, Qt::TextWordWrap, m_text);
}

void BalloonTip::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    m_closeTimer.stop();
    hide();
}
