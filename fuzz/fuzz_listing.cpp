// The listing parser on an arbitrary page: every notice line is cut as a block.
#include "collect/ListingBlock.h"
#include "core/Text.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray page(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> lines = splitText(page, QByteArrayLiteral("\r\n"));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        if (isNoticeLine(lines[n]))
            cutListingBlock(lines, n);
        nextPageLink(lines[n]);
    }
    return 0;
}
