#pragma once

#include "core/ItemTable.h"

#include <QByteArray>

namespace TextExport {
// The text export file, piece by piece: a title line and an empty line, then the line of each
// data row `number` (the header row is not written).
const QByteArray &head();
void appendRow(QByteArray &out, size_t number, const ItemTable::Cells &cells);
} // namespace TextExport
