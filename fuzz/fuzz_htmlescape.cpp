// HTML escaping must leave no markup character of a table text in the page.
#include "export/HtmlExport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray escaped = HtmlExport::escape(text);
    for (char c : escaped) {
        if (c == '<' || c == '>' || c == '"' || c == '\'')
            abort();
    }
    ItemTable::Cells cells;
    cells.fill(text);
    QByteArray row;
    HtmlExport::appendRow(row, 1, cells);
    return 0;
}
