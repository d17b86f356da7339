#pragma once

#include "core/FoldedNames.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QThreadPool>
#include <QTimer>

class ItemGrid;
class QLabel;
class QLineEdit;

// The grid's find bar: one line laid over the bottom of the grid's cells while it is used, so no
// control moves. Typing moves the cursor to the first row at or after it whose name holds the
// text (Latin letters in either case, full-width letters and digits as half-width ones), and the
// bar says which match the cursor row is and how many rows match ("第 3/8 行"). Enter finds the next row,
// Shift+Enter the previous one, both wrapping round; Esc closes the bar, and only an Esc with no bar open
// reaches the window.
class FindBar : public QFrame
{
    Q_OBJECT

public:
    explicit FindBar(ItemGrid *grid);

    // Shows the bar with its text selected and the focus in it.
    void open();
    // Hides it; the focus goes back to the grid.
    void dismiss();
    void findNext();
    void findPrevious();
    int matchCount() const { return m_matches; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Scan
    {
        int matches = 0;
        int row = -1;  // the first match from the start row on in the search's direction, wrapping
        int place = 0; // its place among the matches, from 1
    };

    Scan scan(int from, int step);
    const std::vector<int> &matchesOf(const QByteArray &sought);
    bool namesRead();
    void readNames();
    void takeNames(quint64 generation, FoldedNames &&names);
    void forgetNames();
    void findFromCursor(int step);
    void find(int from, int step);
    void recount();
    void showCount(const Scan &found, bool atMatch);
    void moveCursorTo(int row);
    void place();

    ItemGrid *m_grid;
    // The grid's viewport, kept: its events go on while the grid is being destroyed, when the grid
    // can no longer be asked for it.
    QWidget *const m_cells;
    QLineEdit *m_edit;
    QLabel *m_count;
    int m_matches = 0;
    // The table changes under an open bar (a collection, a filter): its count follows once the
    // changes pause, or a second after the first uncounted one while they go on.
    QTimer m_recount;
    QElapsedTimer m_changedSince;
    // The grid's names as the last search found them, and the rows whose names held its text:
    // a text typed on from it is sought among those rows only, and Enter walks them. A change
    // to the table's rows or names makes both be read afresh. The names are folded on m_folder;
    // a fold started before the latest change (an older generation) is thrown away.
    FoldedNames m_names;
    enum class Names { Unread, Reading, Read } m_namesState = Names::Unread;
    quint64 m_generation = 0;
    // The searches asked for while the names were being read, in order, as findFromCursor's steps.
    std::vector<int> m_waiting;
    QByteArray m_keptText; // folded
    std::vector<int> m_kept;
    // Last, so that it is destroyed first: a fold still running ends before the rest goes.
    QThreadPool m_folder;
};
