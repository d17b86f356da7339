// The window's menus and keys beside its fixed controls: the grid's row menu and copy, the tray
// icon's menu, F5, the find bar, and the restock watch the row menu starts.
#include "core/Gbk.h"
#include "ui/AlertCenter.h"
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

namespace {

// A balloon shows a name's first few dozen characters: a name of any length is cut first.
constexpr qsizetype ShownNameBytes = 160;

} // namespace

void MainWindow::connectMenus()
{
    // Rounds report from the watch's thread; the alert and the list are the window's.
    m_watch =
        std::make_unique<RestockWatch>(m_table, [this](const std::vector<RestockWatch::Restock> &restocks) {
            QMetaObject::invokeMethod(
                this,
                [this, restocks] {
                    m_listControl->keepStocks(m_watch->knownStocks());
                    if (!restocks.empty())
                        restockAlert(restocks);
                },
                Qt::QueuedConnection);
        });
    connectList();
    m_rowMenu = new RowMenu(m_grid, *m_listControl, m_jobs);
    connect(m_rowMenu, &RowMenu::watchAsked, m_listControl,
            qOverload<ShopperList::Entry, bool>(&ShopperListController::setWatched));
    connect(m_rowMenu, &RowMenu::remindAsked, m_listControl,
            [this](const ShopperList::Entry &offer, bool on) { m_listControl->setChosen(offer, on); });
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

// The reminder's sound, a balloon naming the offer, and a notification listing every offer of
// the round whose 查看 opens the first one's page.
void MainWindow::restockAlert(const std::vector<RestockWatch::Restock> &restocks)
{
    QByteArrayList names;
    std::vector<ItemTable::Cells> offers;
    for (const RestockWatch::Restock &restock : restocks) {
        names << restock.cells[Column::Name];
        offers.push_back(restock.cells);
    }
    QString text = gbkToUnicode(GBK("补货：") + gbkPrefix(names.first(), ShownNameBytes));
    if (names.size() > 1)
        text += gbkToUnicode(GBK(" 等 ")) + QString::number(names.size()) + gbkToUnicode(GBK(" 件"));
    m_alerts->ring(text);
    const RestockWatch::Restock &first = restocks.front();
    m_alerts->notify(AlertCenter::restockNotice(offers, first.rowId));
    emit restockAlerted(names);
}
