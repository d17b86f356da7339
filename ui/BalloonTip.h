#pragma once

#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

// A small balloon with a text and no icon whose tail points at a screen point. It never
// takes the focus, closes by itself after a while, and closes when clicked.
class BalloonTip : public QWidget
{
    Q_OBJECT

public:
    static constexpr int DefaultTimeout = 6000;

    explicit BalloonTip(QWidget *parent = nullptr);

    // Shows the text with the tail at `anchor`, clamped to the screen that holds it; the
    // balloon opens away from the nearest corner so that all of it stays on that screen.
    // Showing again replaces the text and starts the time anew.
    void showMessage(const QString &text, const QPoint &anchor);
    QString text() const { return m_text; }
    void setTimeout(int milliseconds) { m_closeTimer.setInterval(milliseconds); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPainterPath outline() const;

    QString m_text;
    QRect m_textRect; // in the balloon's coordinates
    bool m_tailLeft = false;
    bool m_tailTop = false;
    QTimer m_closeTimer;
};
