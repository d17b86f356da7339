#pragma once

#include "core/ItemTable.h"

#include <QByteArray>

#include <vector>

namespace HtmlExport {
// The HTML export page: a fixed head block, one table row per data row, all on one line,
// and the closing line. rows[0] is the header row, which the head block replaces. Only an
// empty, http or https item address becomes the name's href; any other is its title instead.
QByteArray render(const std::vector<ItemTable::Cells> &rows);
// The page piece by piece: the head block, the table row of data row `number`, the closing line.
const QByteArray &head();
void appendRow(QByteArray &out, size_t number, const ItemTable::Cells &cells);
const QByteArray &closing();
// & < > " ' become &amp; &lt; &gt; &quot; &#39;; every other byte stays. None of these
// bytes can be the trail byte of a GBK character, so the text is scanned bytewise.
QByteArray escape(const QByteArray &text);
} // namespace HtmlExport
