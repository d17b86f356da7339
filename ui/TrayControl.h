#pragma once

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

class QWidget;

// Moves the window into the notification area when it is minimised and brings it back,
// centred on the primary screen, at a click, double click or right click on the icon.
// Where the desktop has no notification area the window is never hidden: it just stays
// minimised in the taskbar, from where the user can still reach it.
class TrayControl : public QObject
{
    Q_OBJECT

public:
    TrayControl(QWidget *window, QIcon icon);

    bool iconShown() const { return m_icon->isVisible(); }

    // The two handlers; also reachable directly so that they can be driven without a desktop.
    void minimiseToTray();
    void restoreFromTray();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QWidget *m_window;
    QSystemTrayIcon *m_icon;
};
