#pragma once

#include "core/ItemTable.h"

#include <QByteArray>

namespace HtmlExport {
// The HTML export page, piece by piece: a fixed head block (the header row is not written), the
// table row of each data row `number`, all on one line, and the closing line. Only an empty,
// http or https item address becomes the name's href; any other is its title instead.
const QByteArray &head();
void appendRow(QByteArray &out, size_t number, const ItemTable::Cells &cells);
const QByteArray &closing();
// & < > " ' become &amp; &lt; &gt; &quot; &#39;; every other byte stays. None of these
// bytes can be the trail byte of a GBK character, so the text is scanned bytewise.
QByteArray escape(const QByteArray &text);
} // namespace HtmlExport
