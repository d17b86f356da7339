#include "ui/RowMenu.h"

#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "core/JobQueue.h"
#include "ui/BrowserOpener.h"
#include "ui/CopiedTip.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"
#include "ui/ShopperListController.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

namespace {

bool opensMenu(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier) ||
           (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
}

// One field of a tab-separated line.
QString field(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return text;
}

} // namespace

RowMenu::RowMenu(ItemGrid *grid, const ShopperListController &lists, const JobQueue &jobs)
    : QObject(grid), m_grid(grid), m_lists(lists), m_jobs(jobs), m_copiedTip(new CopiedTip(grid)),
      m_refusedTip(new CopiedTip(grid))
{
    m_refusedTip->setObjectName(QStringLiteral("提醒拒绝提示"));
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    m_grid->verticalHeader()->viewport()->installEventFilter(this);
    if (QWidget *window = m_grid->window(); window != m_grid)
        window->installEventFilter(this);
}

bool RowMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_grid && watched == m_grid->window())
        return onWindowEvent(event);
    // The grid takes every press of the right button, which keeps the window from asking for a
    // context menu: the press is left unanswered here instead, so the request comes.
    if (event->type() == QEvent::MouseButtonPress && watched != m_grid &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        auto *request = static_cast<QContextMenuEvent *>(event);
        if (request->reason() == QContextMenuEvent::Keyboard)
            openForCursorRow();
        else
            openAtMouse(watched, request->pos(), request->globalPos());
        return true;
    }
    if (watched != m_grid || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key == QKeySequence::Copy) {
        if (m_grid->currentIndex().isValid()) {
            QGuiApplication::clipboard()->setText(rowLine(m_grid->currentIndex().row()));
            showCopied(m_grid->currentIndex().row());
        }
        return true;
    }
    if (opensMenu(key)) {
        openForCursorRow();
        return true;
    }
    return false;
}

// What reaches the window was left by the focused control: after a message box the focus may be
// on a button. A text box opens its own edit menu for the Menu key, and is left to it.
bool RowMenu::onWindowEvent(QEvent *event)
{
    if (event->type() == QEvent::ContextMenu) {
        if (static_cast<QContextMenuEvent *>(event)->reason() != QContextMenuEvent::Keyboard)
            return false;
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!opensMenu(key) ||
            (key->key() == Qt::Key_Menu && qobject_cast<QLineEdit *>(QApplication::focusWidget())))
            return false;
    } else {
        return false;
    }
    openForCursorRow();
    return true;
}

// The clicked row becomes the cursor row first, in the clicked column (the name column from the
// row header), as a left click would make it.
void RowMenu::openAtMouse(QObject *watched, QPoint pos, QPoint globalPos)
{
    const int row = rowAtMouse(watched, pos);
    if (row < 0)
        return;
    int column = watched == m_grid->viewport() ? m_grid->columnAt(pos.x()) : -1;
    if (column < 1 || m_grid->columnWidth(column) == 0)
        column = Column::Name;
    m_grid->setCurrentIndex(m_grid->model()->index(row, column));
    popUp(row, globalPos);
}

void RowMenu::openForCursorRow()
{
    const QModelIndex cursor = m_grid->currentIndex();
    if (!cursor.isValid())
        return;
    m_grid->scrollTo(cursor);
    popUp(cursor.row(), cursorCellPoint());
}

int RowMenu::rowAtMouse(QObject *watched, QPoint pos) const
{
    if (watched == m_grid->viewport())
        return m_grid->rowAt(pos.y());
    if (watched == m_grid->verticalHeader()->viewport())
        return m_grid->verticalHeader()->logicalIndexAt(pos.y());
    return -1;
}

// The menu opens at the bottom left of the cursor cell, as for a right click on it.
QPoint RowMenu::cursorCellPoint() const
{
    const QRect cell = m_grid->visualRect(m_grid->currentIndex());
    return m_grid->viewport()->mapToGlobal(cell.bottomLeft());
}

void RowMenu::showCopied(int modelRow)
{
    showTip(m_copiedTip, modelRow);
}

// Just below the row's cell in the cursor column, or its name cell.
void RowMenu::showTip(CopiedTip *tip, int modelRow)
{
    const QModelIndex cursor = m_grid->currentIndex();
    const QModelIndex cell =
        m_grid->model()->index(modelRow, cursor.isValid() ? cursor.column() : Column::Name);
    const QRect place = cell.isValid() ? m_grid->visualRect(cell) : QRect();
    tip->showAt(m_grid->viewport()->mapToGlobal(place.bottomLeft() + QPoint(0, 2)));
}

QString RowMenu::cellText(int modelRow, int column) const
{
    return m_grid->model()->index(modelRow, column).data(Qt::EditRole).toString();
}

QString RowMenu::rowLine(int modelRow) const
{
    QStringList fields;
    // Column 0 is shown as the row header.
    if (!m_grid->verticalHeader()->isHidden())
        fields << field(cellText(modelRow, Column::StartTime));
    for (int column = 1; column < ItemTable::ColumnCount; ++column) {
        if (!m_grid->isColumnHidden(column) && m_grid->columnWidth(column) > 0)
            fields << field(cellText(modelRow, column));
    }
    if (m_grid->isColumnHidden(Column::ItemUrl) || m_grid->columnWidth(Column::ItemUrl) == 0)
        fields << field(cellText(modelRow, Column::ItemUrl));
    return fields.join(QLatin1Char('\t'));
}

void RowMenu::popUp(int modelRow, QPoint globalPos)
{
    const QString address = cellText(modelRow, Column::ItemUrl);
    const QString line = rowLine(modelRow);
    // The row's own bytes: a text that went through the display and back might differ.
    const ItemTableModel *model = m_grid->itemModel();
    ShopperList::Entry offer;
    offer.address = model->cellText(modelRow, Column::ItemUrl);
    offer.name = model->cellText(modelRow, Column::Name);
    offer.time = model->cellText(modelRow, Column::StartTime);
    offer.stock = model->cellText(modelRow, Column::Stock);
    offer.price = model->cellText(modelRow, Column::Price);
    const ShopperList::Entry *kept = m_lists.list().find(offer.address);
    const bool watched = kept && kept->watched;
    const bool chosen = kept && kept->chosen;
    const bool opens = kept && kept->opensAtStart;

    QMenu menu(m_grid);
    menu.setObjectName(QStringLiteral("行菜单"));
    QAction *open = menu.addAction(QStringLiteral("打开商品页"), [address] { openInBrowser(address); });
    QAction *copyAddress = menu.addAction(QStringLiteral("复制商品链接"),
                                          [address] { QGuiApplication::clipboard()->setText(address); });
    QAction *copyLine =
        menu.addAction(QStringLiteral("复制此行"), [line] { QGuiApplication::clipboard()->setText(line); });
    menu.addSeparator();
    QAction *watch = menu.addAction(watched ? QStringLiteral("取消关注") : QStringLiteral("关注补货"),
                                    [this, offer, watched] { emit watchAsked(offer, !watched); });
    QAction *remind =
        menu.addAction(chosen ? QStringLiteral("取消提醒") : QStringLiteral("提醒我"), [this, offer, chosen, modelRow] {
            askAtStart(offer, !chosen, modelRow, &RowMenu::remindAsked);
        });
    QAction *openAtStart = menu.addAction(QStringLiteral("到点打开"), [this, offer, opens, modelRow] {
        askAtStart(offer, !opens, modelRow, &RowMenu::openAtStartAsked);
    });
    openAtStart->setCheckable(true);
    openAtStart->setChecked(opens);
    menu.addSeparator();
    menu.addAction(QStringLiteral("停止"), this, &RowMenu::stopAsked)->setEnabled(m_jobs.pendingCount() > 0);
    menu.addSeparator();
    menu.addAction(QStringLiteral("我的清单…"), this, &RowMenu::listAsked, Qt::QueuedConnection);
    // Without an address there is nothing to open, copy, read again or keep.
    for (QAction *action : {open, copyAddress, watch, remind})
        action->setEnabled(!address.isEmpty());
    // Only a web address opens; one already marked can still be cleared.
    openAtStart->setEnabled(isWebAddress(address) || opens);
    const QAction *picked = menu.exec(globalPos);
    if (picked == copyAddress || picked == copyLine)
        showCopied(modelRow);
}

// 提醒我 and 到点打开 ask for something at the offer's start: one that cannot come true is
// refused at the row with a tip saying why.
void RowMenu::askAtStart(const ShopperList::Entry &offer, bool on, int modelRow, Asked asked)
{
    const ShopperListController::Refusal refusal =
        on ? m_lists.refusalOf(offer.time) : ShopperListController::Refusal::None;
    if (refusal == ShopperListController::Refusal::None) {
        emit(this->*asked)(offer, on);
        return;
    }
    m_refusedTip->setText(ShopperListController::refusalText(refusal));
    showTip(m_refusedTip, modelRow);
}
