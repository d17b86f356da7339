#include "ui/TrayControl.h"

#include "core/Gbk.h"
#include "ui/ReminderText.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWidget>

TrayControl::TrayControl(QWidget *window, QIcon icon)
    : QObject(window), m_window(window), m_icon(new QSystemTrayIcon(std::move(icon), this)),
      m_menu(new QMenu(window))
{
    m_icon->setToolTip(QStringLiteral("Tessarine"));
    m_menu->setObjectName(QStringLiteral("托盘菜单"));
    // Queued like the clicks: the menu is still closing when its entry is chosen.
    m_menu->addAction(QStringLiteral("显示窗口"), this, &TrayControl::restoreFromTray, Qt::QueuedConnection);
    m_menu->addAction(QStringLiteral("我的清单…"), this, &TrayControl::listAsked, Qt::QueuedConnection);
    m_menu->addAction(QStringLiteral("刷新"), this, &TrayControl::refreshAsked);
    m_stop = m_menu->addAction(QStringLiteral("停止"), this, &TrayControl::stopAsked);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("退出"), this, &TrayControl::quitAsked, Qt::QueuedConnection);
    // Queued: removing the icon deletes the widget whose mouse event is being delivered.
    connect(m_icon, &QSystemTrayIcon::activated, this, &TrayControl::onActivated, Qt::QueuedConnection);
    m_window->installEventFilter(this);
}

bool TrayControl::eventFilter(QObject *watched, QEvent *event)
{
    // Hiding inside the state change itself confuses some window managers; let it finish first.
    if (watched == m_window && event->type() == QEvent::WindowStateChange)
        QTimer::singleShot(0, this, &TrayControl::minimiseToTray);
    return QObject::eventFilter(watched, event);
}

// Set only when it changes: each setting is a message to the desktop's tray.
void TrayControl::showNextStart(const std::optional<NextStart> &next)
{
    const QString tip = gbkToUnicode(next ? ReminderText::nextStart(*next) : ReminderText::noNextStart());
    if (tip != m_icon->toolTip())
        m_icon->setToolTip(tip);
}

void TrayControl::minimiseToTray()
{
    if (!m_window->isMinimized() || !m_window->isVisible())
        return;
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return; // hidden without an icon it could never be brought back
    m_window->hide();
    m_icon->show();
}

void TrayControl::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        restoreFromTray();
    // The menu is the icon's own rather than the tray's: the tray opens its menu inside the
    // button press, where on X it may lose the pointer to the press and close at once. Here it
    // opens after the press (the signal is queued).
    else if (reason == QSystemTrayIcon::Context)
        m_menu->popup(QCursor::pos());
}

void TrayControl::restoreFromTray()
{
    // The second event of a double click finds the window already back.
    if (!m_icon->isVisible())
        return;
    // Restored before it is shown: a window shown while still minimised maps iconic, and the
    // desktop would report it minimised again.
    m_window->setWindowState(m_window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize area = screen->size();
        const QSize frame = m_window->frameGeometry().size();
        m_window->move((area.width() - frame.width()) / 2, (area.height() - frame.height()) / 2);
    }
    m_icon->hide();
}
