// A feed body of arbitrary bytes through the wrapper removal and json-c.
#include "collect/FeedReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    listingAddressFromFeed(unwrapFeed(body));
    return 0;
}
