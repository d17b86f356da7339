#include "ui/RowMenu.h"

#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "core/JobQueue.h"
#include "maintain/RestockWatch.h"
#include "ui/BrowserOpener.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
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

RowMenu::RowMenu(ItemGrid *grid, RestockWatch &watch, const JobQueue &jobs)
    : QObject(grid), m_grid(grid), m_watch(watch), m_jobs(jobs)
{
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    m_grid->verticalHeader()->viewport()->installEventFilter(this);
}

bool RowMenu::eventFilter(QObject *watched, QEvent *event)
{
    // The grid takes every press of the right button, which keeps the window from asking for a
    // context menu: the press is left unanswered here instead, so the request comes.
    if (event->type() == QEvent::MouseButtonPress && watched != m_grid &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        auto *request = static_cast<QContextMenuEvent *>(event);
        const bool byKey = request->reason() == QContextMenuEvent::Keyboard;
        const int row = byKey ? m_grid->currentIndex().row() : rowAtMouse(watched, request->pos());
        if (row >= 0)
            popUp(row, byKey ? cursorCellPoint() : request->globalPos());
        return true;
    }
    if (watched != m_grid || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key == QKeySequence::Copy) {
        if (m_grid->currentIndex().isValid())
            QGuiApplication::clipboard()->setText(rowLine(m_grid->currentIndex().row()));
        return true;
    }
    if (opensMenu(key)) {
        if (m_grid->currentIndex().isValid())
            popUp(m_grid->currentIndex().row(), cursorCellPoint());
        return true;
    }
    return false;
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

QString RowMenu::cellText(int modelRow, int column) const
{
    return m_grid->model()->index(modelRow, column).data(Qt::EditRole).toString();
}

QString RowMenu::rowLine(int modelRow) const
{
    QStringList fields;
    // Column 0 is shown as the row header.
    if (!m_grid->verticalHeader()->isHidden())
        fields << field(cellText(modelRow, 0));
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
    const QByteArray gbkAddress = unicodeToGbk(address);
    const QByteArray stock = unicodeToGbk(cellText(modelRow, Column::Stock));
    const bool watched = m_watch.isWatched(gbkAddress);

    QMenu menu(m_grid);
    menu.setObjectName(QStringLiteral("行菜单"));
    QAction *open = menu.addAction(QStringLiteral("打开商品页"), [address] { openInBrowser(address); });
    QAction *copyAddress = menu.addAction(QStringLiteral("复制商品链接"),
                                          [address] { QGuiApplication::clipboard()->setText(address); });
    menu.addAction(QStringLiteral("复制此行"), [line] { QGuiApplication::clipboard()->setText(line); });
    menu.addSeparator();
    QAction *watch =
        menu.addAction(watched ? QStringLiteral("取消关注") : QStringLiteral("关注补货"),
                       [this, gbkAddress, stock, watched] { setWatched(gbkAddress, stock, !watched); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("停止"), this, &RowMenu::stopAsked)->setEnabled(m_jobs.pendingCount() > 0);
    // Without an address there is nothing to open, copy or read again.
    for (QAction *action : {open, copyAddress, watch})
        action->setEnabled(!address.isEmpty());
    menu.exec(globalPos);
}

void RowMenu::setWatched(const QByteArray &address, const QByteArray &stock, bool on)
{
    if (on)
        m_watch.watch(address, stock);
    else
        m_watch.unwatch(address);
    m_grid->itemModel()->setWatchedAddresses(m_watch.addresses());
}
