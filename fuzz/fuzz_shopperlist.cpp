// A list file of arbitrary bytes through the list reader: whatever it accepts it writes out again
// as a file it reads back the same, and whatever it refuses comes with a reason.
#include "shopperlist/ShopperList.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString reason;
    const auto entries =
        ShopperList::parse(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)), reason);
    if (!entries) {
        if (reason.isEmpty())
            std::abort();
        return 0;
    }
    const auto again = ShopperList::parse(ShopperList::serialize(*entries), reason);
    if (!again || again->size() != entries->size())
        std::abort();
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const ShopperList::Entry &a = (*entries)[i];
        const ShopperList::Entry &b = (*again)[i];
        if (a.address != b.address || a.name != b.name || a.time != b.time || a.stock != b.stock ||
            a.start != b.start || a.chosen != b.chosen || a.watched != b.watched)
            std::abort();
    }
    return 0;
}
