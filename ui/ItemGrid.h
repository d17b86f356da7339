#pragma once

#include "core/ItemTable.h"

#include <QTableView>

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
    // The user moved the cursor to another cell (mouse or keyboard). Moves made by the program
    // (rows deleted, the table emptied) do not raise it.
    void cursorChanged();
    // A left double click in the grid.
    void gridDoubleClicked();

protected:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyWidth(int column, int width);
    void showProgramCursor(int tableRow, int column);
    void onCurrentChanged(const QModelIndex &current);
    void paintCorner();
    void paintGridLines();

    ItemTableModel *m_model;
    QStyle *m_style;
    QAbstractButton *m_corner;
    bool m_programMove = false;
    // Since the last layout the model has only appended rows below the part in view.
    bool m_layoutPending = false;
    bool m_onlyRowsBelow = false;
};
