// A feed body of arbitrary bytes through the wrapper removal and json-c; whatever json-c makes
// of a body the bound admits has no more values than the separators counted, plus the outermost.
#include "collect/FeedReader.h"

#include <json-c/json.h>

#include <cstdint>
#include <cstdlib>

namespace {

qsizetype valuesIn(json_object *value)
{
    qsizetype count = 1;
    if (json_object_is_type(value, json_type_array)) {
        for (size_t i = 0; i < json_object_array_length(value); ++i)
            count += valuesIn(json_object_array_get_idx(value, i));
    } else if (json_object_is_type(value, json_type_object)) {
        json_object_object_foreach(value, key, member)
        {
            (void)key;
            count += valuesIn(member);
        }
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    listingAddressFromFeed(unwrapFeed(body));
    const qsizetype separators = feedValueSeparators(body);
    if (separators < MaxFeedValues) {
        json_object *document = json_tokener_parse(body.constData());
        if (document && valuesIn(document) > separators + 1)
            abort();
        json_object_put(document);
    }
    return 0;
}
