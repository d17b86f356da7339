#pragma once

#include "core/ItemTable.h"

#include <QByteArray>

#include <vector>

namespace JsonLines {
// One JSON object per data row, each on a line of its own ended by LF, in UTF-8; rows[0],
// the header row, is left out. Every field is the cell's text, except "mobile", a boolean.
QByteArray render(const std::vector<ItemTable::Cells> &rows);
} // namespace JsonLines
