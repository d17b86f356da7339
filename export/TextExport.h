#pragma once

#include "core/ItemTable.h"

#include <QByteArray>

#include <vector>

namespace TextExport {
// The text export file: a title line, an empty line and one line per data row.
// rows[0] is the header row, which the title replaces.
QByteArray render(const std::vector<ItemTable::Cells> &rows);
// The file piece by piece: the title, then the line of data row `number`.
const QByteArray &head();
void appendRow(QByteArray &out, size_t number, const ItemTable::Cells &cells);
} // namespace TextExport
