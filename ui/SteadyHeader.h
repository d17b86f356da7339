#pragma once

#include <QHeaderView>

// A header that does not mark the cursor's row or column (highlightSections off) is not
// repainted as the cursor moves: QHeaderView repaints the sections of the old and the new
// cursor cell all the same, though they look as they did.
class SteadyHeader : public QHeaderView
{
public:
    SteadyHeader(Qt::Orientation orientation, QWidget *parent);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &old) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
};
