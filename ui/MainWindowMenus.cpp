// The window's menus and keys beside its fixed controls: the grid's row menu and copy, the tray
// icon's menu, F5, the find bar, and the restock watch the row menu starts.
#include "core/Gbk.h"
#include "ui/AlertController.h"
#include "ui/FindBar.h"
#include "ui/ItemGrid.h"
#include "ui/MainWindow.h"
#include "ui/RowMenu.h"
#include "ui/ShopperListController.h"
#include "ui/ShopperListWindow.h"
#include "ui/TrayControl.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

void MainWindow::connectMenus()
{
    // Rounds report from the watch's thread; the alert and the list are the window's.
    m_watch =
        std::make_unique<RestockWatch>(m_table, [this](const std::vector<RestockWatch::Restock> &restocks) {
            QMetaObject::invokeMethod(
                this,
                [this, restocks] {
                    m_listControl->keepStocks(m_watch->knownStocks());
                    m_alertControl->restock(restocks);
                },
                Qt::QueuedConnection);
        });
    connectList();
    m_rowMenu = new RowMenu(m_grid, *m_listControl, m_jobs);
    connect(m_rowMenu, &RowMenu::watchAsked, m_listControl,
            qOverload<ShopperList::Entry, bool>(&ShopperListController::setWatched));
    connect(m_rowMenu, &RowMenu::remindAsked, m_listControl,
            [this](const ShopperList::Entry &offer, bool on) { m_listControl->setChosen(offer, on); });
    connect(m_rowMenu, &RowMenu::openAtStartAsked, m_listControl,
            [this](const ShopperList::Entry &offer, bool on) { m_listControl->setOpensAtStart(offer, on); });
    connect(m_rowMenu, &RowMenu::listAsked, m_listWindow.get(), &ShopperListWindow::open);

    auto *refresh = findChild<QPushButton *>("按钮刷新");
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, refresh, &QPushButton::click);
    connect(m_tray, &TrayControl::refreshAsked, refresh, &QPushButton::click);
    connect(m_tray, &TrayControl::stopAsked, this, &MainWindow::stopRunningJob);
    connect(m_rowMenu, &RowMenu::stopAsked, this, &MainWindow::stopRunningJob);
    // The window may be hidden in the tray, and closing a hidden window does not end the program.
    connect(m_tray, &TrayControl::quitAsked, this, [this] {
        close();
        QCoreApplication::quit();
    });
    connect(m_tray->menu(), &QMenu::aboutToShow, this,
            [this] { m_tray->stopEntry()->setEnabled(m_jobs.pendingCount() > 0); });
    connectFindBar();
}

void MainWindow::connectFindBar()
{
    m_findBar = new FindBar(m_grid);
    const auto key = [this](QKeySequence keys, void (FindBar::*act)()) {
        connect(new QShortcut(keys, this), &QShortcut::activated, m_findBar, act);
    };
    key(QKeySequence(Qt::CTRL | Qt::Key_F), &FindBar::open);
    key(QKeySequence(Qt::Key_F3), &FindBar::findNext);
    key(QKeySequence(Qt::SHIFT | Qt::Key_F3), &FindBar::findPrevious);
}

void MainWindow::bringForward()
{
    if (isHidden() && m_tray->iconShown())
        m_tray->restoreFromTray();
    else if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}
