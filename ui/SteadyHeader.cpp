/*
 * Lets QHeaderView repaint sections for cursor and selection changes only while the header
 * highlights sections, since otherwise the repainted sections would look unchanged.
 */
#include "ui/SteadyHeader.h"

SteadyHeader::SteadyHeader(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent)
{
    // As a table view's own headers are.
    setSectionsClickable(true);
    // Highlighting starts on, so the skipping applies only once a caller turns it off.
    setHighlightSections(true);
}

void SteadyHeader::currentChanged(const QModelIndex &current, const QModelIndex &old)
{
    if (highlightSections())
        QHeaderView::currentChanged(current, old);
}

void SteadyHeader::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (highlightSections())
        QHeaderView::selectionChanged(selected, deselected);
}
