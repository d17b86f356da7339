#pragma once

#include "core/ItemTable.h"

#include <QByteArray>

namespace CsvExport {
// The spreadsheet export: the text export's columns and rows as UTF-8 with a byte-order mark
// (so spreadsheet programs take it for UTF-8), CR LF line ends and RFC 4180 quoting. The first
// line holds the column titles of the header row.
// One field, quoted when it holds a quote, a comma, a CR or an LF (quotes doubled). A field
// that starts with =, +, -, @, a tab or a CR gets a leading apostrophe, so that a spreadsheet
// shows it as text instead of running it as a formula.
QByteArray field(const QByteArray &utf8);
// The file piece by piece: the byte-order mark, then the line of each row, the header row's first.
const QByteArray &head();
void appendRow(QByteArray &out, size_t number, const ItemTable::Cells &cells);
} // namespace CsvExport
