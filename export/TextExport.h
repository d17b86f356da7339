#pragma once

#include "core/ItemTable.h"

#include <QByteArray>

#include <vector>

namespace TextExport {
// The text export file: a title line, an empty line and one line per data row.
// rows[0] is the header row, which the title replaces.
QByteArray render(const std::vector<ItemTable::Cells> &rows);
} // namespace TextExport
