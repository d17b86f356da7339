#pragma once

#include <QLabel>

class QAbstractItemView;

// A quiet line in the middle of a view's cells while the view has no rows, saying how to fill it;
// it goes at the first row and comes back when the view is emptied. It is no row of the table:
// clicks go through it to the view, and neither the model nor the exports know it.
class EmptyGridHint : public QLabel
{
    Q_OBJECT

public:
    EmptyGridHint(QAbstractItemView *view, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    QAbstractItemView *m_view;
};
