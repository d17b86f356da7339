#include "collect/FeedReader.h"

#include "core/Text.h"

#include <json-c/json.h>

#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

const QByteArray Unreadable = QByteArrayLiteral("null");

// Above this a body is no ordinary feed, and what it took is worth giving back at once.
constexpr qsizetype TrimAfterBytes = 64 * 1024;

bool worthParsing(const QByteArray &body)
{
    return body.size() <= MaxFeedBytes && feedValueSeparators(body) < MaxFeedValues;
}

// The allocator keeps freed memory for reuse; a big body and its parse would otherwise stay
// counted against the program long after.
void giveBackFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// json-c's own printed form of the member "more", "null" when there is none.
QByteArray moreMemberText(const QByteArray &body)
{
    json_object *document = json_tokener_parse(body.constData());
    json_object *member = nullptr;
    if (json_object_is_type(document, json_type_object) &&
        json_object_object_get_ex(document, "more", &member))
        json_object_get(member);
    else
        member = nullptr;
    // The flags json_object_to_json_string uses, so objects and arrays print exactly as it does.
    const QByteArray text(json_object_to_json_string_ext(member, JSON_C_TO_STRING_SPACED));
    json_object_put(member);
    json_object_put(document);
    return text;
}

} // namespace

qsizetype feedValueSeparators(const QByteArray &body)
{
    qsizetype count = 0;
    const char *p = body.constData();
    const char *end = p + body.size();
    while (p < end && count < MaxFeedValues) {
        const char c = *p++;
        if (c == ',' || c == ':' || c == '[') {
            ++count;
        } else if (c == '"' || c == '\'') {
            for (; p < end && *p != c; ++p) {
                if (*p == '\\' && p + 1 < end)
                    ++p;
            }
            p += p < end ? 1 : 0;
        } else if (c == '/' && p < end && *p == '*') {
            const char *close = static_cast<const char *>(memmem(p + 1, size_t(end - p - 1), "*/", 2));
            p = close ? close + 2 : end;
        } else if (c == '/' && p < end && *p == '/') {
            const char *close = static_cast<const char *>(memchr(p, '\n', size_t(end - p)));
            p = close ? close + 1 : end;
        }
    }
    return count;
}

QByteArray unwrapFeed(const QByteArray &body)
{
    static const QByteArray opening = QByteArrayLiteral("$rundata.parameters.get('cb')(");
    static const QByteArray closing = QByteArrayLiteral(");");
    // A real feed is unwrapped in one pass. A body built so that every removal joins a new
    // opening marker would take a pass per level of nesting, each over the whole body: hours
    // for a few megabytes, holding the collection and the program's exit. It gets no more.
    constexpr int MaxPasses = 8;
    QByteArray unwrapped = body;
    for (int pass = 0; pass < MaxPasses && findText(unwrapped, opening) > 0; ++pass) {
        unwrapped = replaceText(unwrapped, opening, {}, false);
        unwrapped = replaceText(unwrapped, closing, {}, false);
    }
    return unwrapped;
}

QByteArray listingAddressFromFeed(const QByteArray &unwrappedBody)
{
    if (!worthParsing(unwrappedBody))
        return Unreadable;
    const QByteArray plainSlashes =
        replaceText(moreMemberText(unwrappedBody), QByteArrayLiteral("\\/"), QByteArrayLiteral("/"), true);
    return cleanJsonUrl(plainSlashes);
}

QByteArray feedListingAddress(QByteArray body)
{
    const qsizetype size = body.size();
    const QByteArray address = size > MaxFeedBytes ? Unreadable : listingAddressFromFeed(unwrapFeed(body));
    body = QByteArray();
    if (size > TrimAfterBytes)
        giveBackFreedMemory();
    return address;
}
