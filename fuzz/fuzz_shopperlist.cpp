// A list file of arbitrary bytes through the list reader: whatever it accepts it writes out again
// as a file it reads back the same, and whatever it refuses comes with a reason.
#include "shopperlist/ShopperList.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A kind no refusal names: one left standing is a refusal without its reason.
    constexpr auto Unset = ShopperList::Problem::Kind(-1);
    ShopperList::Problem problem{Unset};
    const auto entries = ShopperList::parse(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)), &problem);
    if (!entries) {
        if (problem.kind == Unset)
            std::abort();
        return 0;
    }
    const auto again = ShopperList::parse(ShopperList::serialize(*entries));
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
