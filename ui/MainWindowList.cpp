// The shopper's list in the window: the controller that keeps it, the marks of its offers in the
// grid, the reminder's chosen offers, and the 我的清单 window.
#include "core/Gbk.h"
#include "reminder/ReminderClock.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowPort.h"
#include "ui/RowMenu.h"
#include "ui/ShopperListController.h"
#include "ui/ShopperListWindow.h"
#include "ui/TrayControl.h"

#include <QShortcut>

// Builds the list's controller on the restock watch, so m_watch must already exist, and the row
// menu built after this takes the controller. Every listChanged re-marks the grid and the reminder
// through showList. A problem text arrives in Unicode and reaches the window's box converted to
// GBK. Ctrl+L and the tray's entry open the same 我的清单 window.
void MainWindow::connectList()
{
    m_listControl = new ShopperListController(*m_watch, this);
    m_listWindow = std::make_unique<ShopperListWindow>(*m_listControl);
    connect(m_listControl, &ShopperListController::listChanged, this, &MainWindow::showList);
    connect(m_listControl, &ShopperListController::problem, this,
            [this](const QString &text) { m_port->showBox(unicodeToGbk(text)); });
    auto *open = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    open->setObjectName(QStringLiteral("清单快捷键"));
    connect(open, &QShortcut::activated, m_listWindow.get(), &ShopperListWindow::open);
    connect(m_tray, &TrayControl::listAsked, m_listWindow.get(), &ShopperListWindow::open);
}

void MainWindow::keepListIn(const QString &path)
{
    m_listControl->keepIn(path);
    // The list window's own state is kept in a file whose path is derived from the list's path.
    m_listWindow->keepStateIn(ShopperListWindow::statePathBeside(path));
}

const ShopperList &MainWindow::shopperList() const
{
    return m_listControl->list();
}

void MainWindow::showList()
{
    const ShopperList &list = m_listControl->list();
    // Watched addresses only mark the grid. Chosen ones go to both the grid and the reminder, so
    // the marks and the reminder's picks stay in step.
    m_grid->itemModel()->setWatchedAddresses(list.watchedAddresses());
    m_grid->itemModel()->setChosenAddresses(list.chosenAddresses());
    m_reminder->setChosen(list.chosenAddresses());
}
