// The listing parser on an arbitrary page: every notice line is cut as a block, and the page's
// lines read back as the plain CR LF split gives them, also after its read lines are given back.
#include "collect/ListingBlock.h"
#include "collect/PageLines.h"
#include "core/Text.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    PageLines page(text);
    const QList<QByteArray> lines = splitText(text, QByteArrayLiteral("\r\n"));
    if (page.lineCount() != lines.size())
        abort();
    for (qsizetype n = 0; n < page.lineCount(); ++n) {
        if (page.line(n) != lines[n])
            abort();
        if (isNoticeLine(page.line(n)))
            cutListingBlock(page, n);
        nextPageLink(page.line(n));
    }
    const qsizetype from = size == 0 ? 0 : qsizetype(data[0]) % (lines.size() + 1);
    const qsizetype renumbered = page.keepLinesFrom(from);
    for (qsizetype n = from; n < lines.size(); ++n) {
        if (page.line(n - from + renumbered) != lines[n])
            abort();
    }
    return 0;
}
