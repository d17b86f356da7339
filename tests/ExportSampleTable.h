#pragma once

#include "core/CancelToken.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "export/TableRender.h"

#include <QFile>

// The table behind tests/data/export_small.txt and export_small.html: a row with markup,
// ampersands and Chinese text, a row of empty cells, and a row with both kinds of quotes.
inline void fillSampleTable(ItemTable &table)
{
    table.writeHeader();
    const auto addRow = [&table](std::initializer_list<std::pair<int, const char *>> cells) {
        const int row = table.rowCount();
        table.insertRow(QByteArray(), row);
        for (const auto &[column, utf8] : cells)
            table.setCell(row, column, utf8ToGbk(utf8));
    };
    addRow({{0, "10:00"},
            {1, "小米手环 <b>新款</b> & 包邮"},
            {2, "99.00"},
            {3, "天猫"},
            {4, "是"},
            {5, "25"},
            {7, "http://item.example.com/item.htm?id=1&spm=a"},
            {8, "http://img.example.com/1.jpg"},
            {10, "199.00"},
            {11, "http://qr.example.com/q?id=1&s=2"}});
    addRow({});
    addRow({{0, "12:30"},
            {1, "他说\"好\" 和 'ok'"},
            {2, "1"},
            {3, "淘宝网"},
            {5, "-1"},
            {7, "http://item.example.com/3"}});
}

// The export file of the table, as the program renders it.
inline QByteArray exportFile(const ItemTable &table, ExportFormat format)
{
    const CancelToken cancel;
    return renderTable(table, format, cancel).chunks.join();
}

inline QByteArray readTestData(const char *name)
{
    QFile file(QStringLiteral(TESSARINE_TEST_DATA "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
