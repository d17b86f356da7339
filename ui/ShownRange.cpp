/*
 * Tells assistive tools, when any are active, which cells changed, then returns the rectangle of
 * the viewport covering the changed rows that are scrolled into view, so the caller repaints only
 * that.
 */
#include "ui/ShownRange.h"

#include <QAccessible>
#include <QTableView>

#include <algorithm>

QRect shownRangeChanged(QTableView *view, const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent changed(view, QAccessibleTableModelChangeEvent::DataChanged);
        changed.setFirstRow(topLeft.row());
        changed.setFirstColumn(topLeft.column());
        changed.setLastRow(bottomRight.row());
        changed.setLastColumn(bottomRight.column());
        QAccessible::updateAccessibility(&changed);
    }
    const int firstShown = view->rowAt(0);
    const int lastShown = view->rowAt(view->viewport()->height() - 1);
    const int first = std::max(topLeft.row(), firstShown);
    // rowAt gives -1 past the last row, so when the rows end above the viewport's bottom only the
    // range bounds the end; with rows 10 to 50 changed and rows 20 to 40 shown, rows 20 to 40 are
    // covered.
    const int last = lastShown < 0 ? bottomRight.row() : std::min(bottomRight.row(), lastShown);
    if (firstShown < 0 || first > last)
        return {};
    const int top = view->rowViewportPosition(first);
    const int left = view->columnViewportPosition(topLeft.column());
    const int right =
        view->columnViewportPosition(bottomRight.column()) + view->columnWidth(bottomRight.column());
    return QRect(left, top, right - left, view->rowViewportPosition(last) + view->rowHeight(last) - top);
}
