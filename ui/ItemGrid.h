#pragma once

#include "core/ItemTable.h"

#include <QHash>
#include <QTableView>

#include <vector>

class ItemTableModel;
class QAbstractButton;

// The grid 高级表格1: shows ItemTable with its header row as the column header and its column 0
// as the row header, so both stay in view while the data scrolls.
class ItemGrid : public QTableView
{
    Q_OBJECT

public:
    ItemGrid(ItemTable &table, QWidget *parent = nullptr);

    ItemTableModel *itemModel() const { return m_model; }
    void doItemsLayout() override;

signals:
    // The user moved the cursor to another cell: by a key, or with the left button, reported when
    // it is released. Moves made by the program (rows deleted, the table emptied) do not raise it.
    void cursorChanged();
    // A left double click anywhere in the grid, header cells and corner included.
    void gridDoubleClicked();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyWidth(int column, int width);
    void addEdgeDrags();
    void setHeaderRowHeight(int height);
    int closedColumnAt(int x, int grip) const;
    int shownColumn(int from, int step) const;
    void showProgramCursor(int tableRow, int column);
    void onCurrentChanged(const QModelIndex &current);
    void reportCursor();
    void noteHeaderMouse(QObject *watched, QEvent *event);
    void paintCorner();
    void paintGridLines();
    void noteRowHeights();
    void restoreRowHeights();

    ItemTableModel *m_model;
    QStyle *m_style;
    QAbstractButton *m_corner;
    bool m_programMove = false;
    // The cell last reported by cursorChanged; a left button gesture reports on release.
    QPersistentModelIndex m_reported;
    bool m_leftDown = false;
    Qt::MouseButton m_headerButton = Qt::NoButton;
    // Since the last layout the model has only appended rows below the part in view.
    bool m_layoutPending = false;
    bool m_onlyRowsBelow = false;
    // While the view is rebuilt: the rows of a height of their own, by place and by identity.
    std::vector<int> m_tallRows;
    QHash<quint64, int> m_rowHeights;
};
