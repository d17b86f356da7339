#pragma once

#include <QAbstractItemModel>
#include <QStringList>

// The texts of one column of a model, top to bottom, as a view shows them.
inline QStringList column(const QAbstractItemModel *model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}
