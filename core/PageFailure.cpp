/*
 * An address over 300 bytes shows as gbkPrefix's prefix plus "..."; shorter ones stay whole.
 */
#include "core/PageFailure.h"

#include "core/Gbk.h"

namespace {
constexpr qsizetype ShownAddressBytes = 300;
} // namespace

QByteArray PageFailure::shownAddress() const
{
    return address.size() <= ShownAddressBytes ? address : gbkPrefix(address, ShownAddressBytes) + "...";
}
