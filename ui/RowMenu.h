#pragma once

#include "shopperlist/ShopperList.h"

#include <QObject>
#include <QPoint>
#include <QString>

class CopiedTip;
class ItemGrid;
class JobQueue;
class ShopperListController;

// The grid's row menu and its copy. A right click on a data row (on a cell or its row header)
// first moves the cursor there, as a left click does, so the highlight, the detail panel and the
// menu show one row; then the menu opens for it. The Menu key and Shift+F10 open it for the cursor
// row wherever the focus is in the window, except that in a text box the Menu key opens the box's
// own edit menu. The menu acts on the row as it was when the menu opened, whatever a job changes
// meanwhile.
//
// Ctrl+C outside a cell editor copies the cursor row as one line: its visible cells and then its
// address, separated by tabs (tabs and line breaks inside a cell become blanks). A cell editor
// keeps its own copy. Each copy says so for a moment at its row.
class RowMenu : public QObject
{
    Q_OBJECT

public:
    // 停止 is offered while `jobs` has a job to stop; `lists` says which offers are watched and
    // chosen, and which cannot be chosen: 提醒我 on an offer that has started or has no start
    // time adds nothing and says why in a tip at its row.
    RowMenu(ItemGrid *grid, const ShopperListController &lists, const JobQueue &jobs);

    // The line Ctrl+C and 复制此行 copy for a model row.
    QString rowLine(int modelRow) const;

signals:
    void stopAsked();
    // 关注补货 / 取消关注 and 提醒我 / 取消提醒: the offer as its row was when the menu opened
    // (address, name, time, price and stock), in the row's own bytes.
    void watchAsked(const ShopperList::Entry &offer, bool on);
    void remindAsked(const ShopperList::Entry &offer, bool on);
    // 到点打开, checked or cleared: the offer's page opens in the browser at its start second.
    void openAtStartAsked(const ShopperList::Entry &offer, bool on);
    // 我的清单…
    void listAsked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool onWindowEvent(QEvent *event);
    void openAtMouse(QObject *watched, QPoint pos, QPoint globalPos);
    void openForCursorRow();
    void popUp(int modelRow, QPoint globalPos);
    void showCopied(int modelRow);
    void showTip(CopiedTip *tip, int modelRow);
    using Asked = void (RowMenu::*)(const ShopperList::Entry &offer, bool on);
    void askAtStart(const ShopperList::Entry &offer, bool on, int modelRow, Asked asked);
    int rowAtMouse(QObject *watched, QPoint pos) const;
    QPoint cursorCellPoint() const;
    QString cellText(int modelRow, int column) const;

    ItemGrid *m_grid;
    const ShopperListController &m_lists;
    const JobQueue &m_jobs;
    CopiedTip *m_copiedTip;
    CopiedTip *m_refusedTip; // why 提醒我 was not taken
};
