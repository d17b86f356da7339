#pragma once

#include <QModelIndex>
#include <QRect>

class QTableView;

// A table view repaints its whole viewport for any range of changed cells. Its views here repaint
// only what of the range is in sight: this tells assistive tools of the change and gives the part
// of the viewport the range's rows (from the range's first column to its last) cover, or an empty
// rectangle when none of them is shown.
QRect shownRangeChanged(QTableView *view, const QModelIndex &topLeft, const QModelIndex &bottomRight);
