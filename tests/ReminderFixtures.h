#pragma once

#include "core/Gbk.h"
#include "core/ItemTable.h"

#include <QDateTime>
#include <QList>

inline QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Rows of distinct offers: each gets a name of its own.
inline void fillTimes(ItemTable &table, const QList<QByteArray> &times)
{
    for (const QByteArray &time : times) {
        const int row = table.rowCount();
        table.insertRow(time, row);
        table.setCell(row, 1, GBK("商品") + QByteArray::number(row));
    }
}
