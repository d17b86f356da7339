#pragma once

#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

class QGroupBox;
class QPaintEvent;

// A group box drawn once and then copied. The boxes and labels inside it are not opaque, so
// each change of one of them repaints the group box behind it: the detail panel's, redrawn at
// every cursor move, cost a fifth of a page.
class GroupBoxPicture : public QObject
{
public:
    explicit GroupBoxPicture(QGroupBox *box);

    // Gives each group box in `widget` a picture of its own.
    static void applyTo(QWidget *widget);

    // The picture shows the box as it looks now, so the box is painted from it.
    bool isCurrent() const { return !m_picture.isNull() && m_look == currentLook(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the picture depends on, besides the box's font, palette and style.
    struct Look
    {
        QSize size;
        qreal scale = 0;
        QString title;
        bool enabled = false;
        bool active = false;
        bool operator==(const Look &) const = default;
    };

    Look currentLook() const;
    bool paintFromPicture(const QPaintEvent &event);
    void drawPicture();

    QGroupBox *m_box;
    QPixmap m_picture;
    Look m_look;
    bool m_drawing = false;
    bool m_redrawQueued = false;
};
