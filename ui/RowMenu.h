#pragma once

#include "maintain/ShopperList.h"

#include <QObject>
#include <QPoint>
#include <QString>

class ItemGrid;
class JobQueue;

// The grid's row menu and its copy. A right click on a data row (on a cell or its row header)
// opens the menu for that row; the Menu key and Shift+F10 open it for the cursor row. The cursor
// stays where it is: only the left button moves it. The menu acts on the row as it was when the
// menu opened, whatever a job changes meanwhile.
//
// Ctrl+C outside a cell editor copies the cursor row as one line: its visible cells and then its
// address, separated by tabs (tabs and line breaks inside a cell become blanks). A cell editor
// keeps its own copy.
class RowMenu : public QObject
{
    Q_OBJECT

public:
    // 停止 is offered while `jobs` has a job to stop; `list` says which offers are watched and
    // chosen.
    RowMenu(ItemGrid *grid, const ShopperList &list, const JobQueue &jobs);

    // The line Ctrl+C and 复制此行 copy for a model row.
    QString rowLine(int modelRow) const;

signals:
    void stopAsked();
    // 关注补货 / 取消关注 and 提醒我 / 取消提醒: the offer as its row was when the menu opened
    // (address, name, time and stock).
    void watchAsked(const ShopperList::Entry &offer, bool on);
    void remindAsked(const ShopperList::Entry &offer, bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void popUp(int modelRow, QPoint globalPos);
    int rowAtMouse(QObject *watched, QPoint pos) const;
    QPoint cursorCellPoint() const;
    QString cellText(int modelRow, int column) const;

    ItemGrid *m_grid;
    const ShopperList &m_list;
    const JobQueue &m_jobs;
};
