#pragma once

#include "reminder/NextStart.h"

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

#include <optional>

class QAction;
class QMenu;
class QWidget;

// Moves the window into the notification area when it is minimised and brings it back,
// centred on the primary screen, at a click or double click on the icon. A right click opens the
// icon's menu: 显示窗口 brings the window back the same way; 我的清单…, 刷新, 停止 and 退出 are asked
// of the window. While the window is hidden the icon's tool tip names the next start (see showNextStart).
// Where the desktop has no notification area the window is never hidden: it just stays
// minimised in the taskbar, from where the user can still reach it.
class TrayControl : public QObject
{
    Q_OBJECT

public:
    TrayControl(QWidget *window, QIcon icon);

    bool iconShown() const { return m_icon->isVisible(); }
    QMenu *menu() const { return m_menu; }
    QAction *stopEntry() const { return m_stop; }

    // The tool tip for the next start, or for none ahead.
    void showNextStart(const std::optional<NextStart> &next);
    QString toolTip() const { return m_icon->toolTip(); }

    // The two handlers; also reachable directly so that they can be driven without a desktop.
    void minimiseToTray();
    void restoreFromTray();

signals:
    void listAsked();
    void refreshAsked();
    void stopAsked();
    void quitAsked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QWidget *m_window;
    QSystemTrayIcon *m_icon;
    QMenu *m_menu;
    QAction *m_stop;
};
