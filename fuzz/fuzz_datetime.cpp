// Start-time texts of arbitrary bytes: a parse either fails to the smallest date-time or
// gives a valid one whose text reads back to the same moment.
#include "reminder/DateTimeText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const QDateTime parsed = parseDateTime(text);
    if (!parsed.isValid())
        abort();
    if (parsed != smallestDateTime() && parseDateTime(dateTimeText(parsed)) != parsed)
        abort();
    return 0;
}
