#include "core/Text.h"

#include "core/Gbk.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string_view>

namespace {

// Bytes taken by the character that starts at i; 0 when a byte of 0x80 or more ends the text.
inline qsizetype charLength(const char *data, qsizetype i, qsizetype size)
{
    if (static_cast<unsigned char>(data[i]) < 0x80)
        return 1;
    return i + 1 < size ? gbkCharLength(data, i, size) : 0;
}

inline bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline char foldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

bool equalsIgnoringCase(const char *a, const char *b, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        if (foldCase(a[i]) != foldCase(b[i]))
            return false;
    }
    return true;
}

// Start of the first byte of 0x80 or more in [i, end), or end. Pages are mostly ASCII, so
// eight bytes are tested at a time.
inline qsizetype skipAscii(const char *data, qsizetype i, qsizetype end)
{
    for (; i + 8 <= end; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            break;
    }
    while (i < end && static_cast<unsigned char>(data[i]) < 0x80)
        ++i;
    return i;
}

// Exact search: a fast byte search proposes candidates, a boundary walk that only ever
// moves forward rejects those that start inside a double-byte character.
qsizetype findExact(const QByteArray &text, const QByteArray &sought, qsizetype from)
{
    const char *data = text.constData();
    const qsizetype size = text.size();
    const std::string_view haystack(data, size_t(size));
    const std::string_view needle(sought.constData(), size_t(sought.size()));
    qsizetype boundary = from;
    qsizetype searchFrom = from;
    while (true) {
        const size_t found = haystack.find(needle, size_t(searchFrom));
        if (found == std::string_view::npos)
            return -1;
        const qsizetype candidate = qsizetype(found);
        while (boundary < candidate) {
            boundary = skipAscii(data, boundary, candidate);
            if (boundary == candidate)
                break;
            const qsizetype length = charLength(data, boundary, size);
            if (length == 0)
                return -1;
            boundary += length;
        }
        if (boundary == candidate)
            return charLength(data, boundary, size) == 0 ? -1 : candidate;
        searchFrom = boundary;
    }
}

qsizetype findIgnoringCase(const QByteArray &text, const QByteArray &sought, qsizetype from)
{
    const char *data = text.constData();
    const qsizetype size = text.size();
    const qsizetype soughtSize = sought.size();
    const char first = foldCase(sought.front());
    for (qsizetype i = from; i < size;) {
        const qsizetype length = charLength(data, i, size);
        if (length == 0)
            return -1;
        if (foldCase(data[i]) == first && size - i >= soughtSize &&
            equalsIgnoringCase(data + i, sought.constData(), soughtSize))
            return i;
        i += length;
    }
    return -1;
}

QByteArray withQuotePlaceholder(const QByteArray &marker)
{
    if (!marker.contains('#'))
        return marker;
    return replaceText(marker, GBK("#引号"), QByteArrayLiteral("\""), true);
}

// Full-width ASCII forms (A3 A1..A3 FE) become ASCII, the ideographic blank (A1 A1) a blank.
QByteArray foldFullWidth(const QByteArray &text)
{
    QByteArray folded;
    folded.reserve(text.size());
    const char *data = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        const auto lead = static_cast<unsigned char>(data[i]);
        if (gbkCharLength(data, i, size) == 1) {
            folded.append(data[i]);
            ++i;
            continue;
        }
        const auto trail = static_cast<unsigned char>(data[i + 1]);
        if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE)
            folded.append(char(trail - 0x80));
        else if (lead == 0xA1 && trail == 0xA1)
            folded.append(' ');
        else
            folded.append(data + i, 2);
        i += 2;
    }
    return folded;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

double parseDecimal(const char *begin, const char *end)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const std::string number(begin, end);
    return strtod_l(number.c_str(), nullptr, cLocale);
}

struct NamedReference
{
    std::string_view name; // after the '&', with the ';'
    char character;
};

constexpr NamedReference NamedReferences[] = {
    {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};

// Above the last code point, so that a long run of digits cannot overflow.
constexpr char32_t NoCodePoint = 0x110000;

// The GBK bytes of a code point; empty when GBK has no such character. Control characters count
// as none: a line break or tab decoded into a name would split a line of the text export.
QByteArray gbkCharacter(char32_t codePoint)
{
    if (codePoint < 0x20 || codePoint >= NoCodePoint || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return {};
    const QString character = QString::fromUcs4(&codePoint, 1);
    const QByteArray bytes = unicodeToGbk(character);
    // The encoder puts a stand-in where GBK has no character; it does not read back as the original.
    return gbkToUnicode(bytes) == character ? bytes : QByteArray();
}

// Reads the numeric reference whose digits start at `p` ("NNN;" or "xHHH;"); returns the bytes
// taken up to and including the ';', or 0 when there is none, with its character in `decoded`.
qsizetype numericReference(const char *p, const char *end, QByteArray &decoded)
{
    const char *q = p;
    const bool hex = q < end && (*q == 'x' || *q == 'X');
    q += hex ? 1 : 0;
    const char *digits = q;
    char32_t codePoint = 0;
    for (; q < end; ++q) {
        const char c = *q;
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        codePoint = std::min<char32_t>(codePoint * (hex ? 16 : 10) + char32_t(digit), NoCodePoint);
    }
    if (q == digits || q == end || *q != ';')
        return 0;
    decoded = gbkCharacter(codePoint);
    return decoded.isEmpty() ? 0 : q + 1 - p;
}

// The bytes a reference starting at the '&' at `p` takes, 0 when none starts there; its
// character in `decoded`.
qsizetype referenceAt(const char *p, const char *end, QByteArray &decoded)
{
    const std::string_view rest(p + 1, size_t(end - p - 1));
    if (!rest.empty() && rest.front() == '#') {
        const qsizetype length = numericReference(p + 2, end, decoded);
        return length == 0 ? 0 : length + 2;
    }
    for (const NamedReference &reference : NamedReferences) {
        if (rest.substr(0, reference.name.size()) == reference.name) {
            decoded = QByteArray(1, reference.character);
            return qsizetype(reference.name.size()) + 1;
        }
    }
    return 0;
}

} // namespace

qsizetype textLength(const QByteArray &text)
{
    return text.size();
}

qsizetype findText(const QByteArray &text, const QByteArray &sought, qsizetype startPosition, bool ignoreCase)
{
    const qsizetype from = std::max<qsizetype>(startPosition, 1) - 1;
    if (from >= text.size())
        return -1;
    if (sought.isEmpty())
        return 1;
    // Without a letter in it, a text is found alike in either case: the plain byte search skips
    // the walk that folds case at every byte, which a long address would feel.
    const bool hasLetter = std::any_of(sought.begin(), sought.end(), isAsciiLetter);
    const qsizetype found =
        ignoreCase && hasLetter ? findIgnoringCase(text, sought, from) : findExact(text, sought, from);
    return found < 0 ? -1 : found + 1;
}

QByteArray midText(const QByteArray &text, qsizetype start, qsizetype count)
{
    if (start < 1 || start > text.size() || count < 1)
        return {};
    return text.mid(start - 1, count);
}

QByteArray replaceText(const QByteArray &text, const QByteArray &oldText, const QByteArray &newText,
                       bool caseSensitive)
{
    if (text.isEmpty() || oldText.isEmpty())
        return text;
    qsizetype position = 1;
    qsizetype found = findText(text, oldText, position, !caseSensitive);
    if (found < 0)
        return text;
    QByteArray result;
    result.reserve(text.size());
    while (found >= 0) {
        result.append(text.constData() + position - 1, found - position);
        result.append(newText);
        position = found + oldText.size();
        found = findText(text, oldText, position, !caseSensitive);
    }
    if (position <= text.size())
        result.append(text.constData() + position - 1, text.size() - position + 1);
    return result;
}

QList<QByteArray> splitText(const QByteArray &text, const QByteArray &separator)
{
    QList<QByteArray> pieces;
    if (text.isEmpty())
        return pieces;
    if (separator.isEmpty())
        return {text};
    qsizetype position = 1;
    for (qsizetype found = findText(text, separator, position); found >= 0;
         found = findText(text, separator, position)) {
        pieces.append(text.mid(position - 1, found - position));
        position = found + separator.size();
    }
    if (position <= text.size())
        pieces.append(text.mid(position - 1));
    return pieces;
}

double toNumber(const QByteArray &text)
{
    const QByteArray folded = foldFullWidth(text);
    const char *p = folded.constData();
    const char *end = p + folded.size();
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    const char *start = p;
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    const char *mantissa = p;
    while (p < end && isDigit(*p))
        ++p;
    bool anyDigit = p > mantissa;
    if (p < end && *p == '.') {
        const char *fraction = ++p;
        while (p < end && isDigit(*p))
            ++p;
        anyDigit = anyDigit || p > fraction;
    }
    if (!anyDigit)
        return 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char *exponent = p + 1;
        if (exponent < end && (*exponent == '+' || *exponent == '-'))
            ++exponent;
        if (exponent < end && isDigit(*exponent)) {
            p = exponent;
            while (p < end && isDigit(*p))
                ++p;
        }
    }
    return parseDecimal(start, p);
}

QByteArray numberToText(double number)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 13);
    return QByteArray(buffer, result.ptr - buffer);
}

QByteArray trimText(const QByteArray &text)
{
    const char *data = text.constData();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        if (data[begin] == ' ')
            ++begin;
        else if (end - begin >= 2 && data[begin] == '\xA1' && data[begin + 1] == '\xA1')
            begin += 2;
        else
            break;
    }
    while (end > begin) {
        if (data[end - 1] == ' ')
            --end;
        else if (end - begin >= 2 && data[end - 1] == '\xA1' && data[end - 2] == '\xA1')
            end -= 2;
        else
            break;
    }
    return text.mid(begin, end - begin);
}

bool textEquals(const QByteArray &a, const QByteArray &b)
{
    return a == b;
}

QByteArray extractBetween(const QByteArray &text, const QByteArray &startMarker, const QByteArray &endMarker)
{
    const QByteArray startText = withQuotePlaceholder(startMarker);
    const QByteArray endText = withQuotePlaceholder(endMarker);
    qsizetype start = findText(text, startText, 1, true);
    if (start < 0)
        return {};
    start += startText.size();
    const qsizetype end = findText(text, endText, start, true);
    if (end < 0)
        return {};
    return midText(text, start, end - start);
}

QByteArray cleanJsonUrl(const QByteArray &text)
{
    return replaceText(replaceText(text, QByteArrayLiteral("\""), {}, false), QByteArrayLiteral("\\/"),
                       QByteArrayLiteral("/"), false);
}

QByteArray decodeCharacterReferences(const QByteArray &text)
{
    if (!text.contains('&'))
        return text;
    QByteArray result;
    result.reserve(text.size());
    const char *data = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        QByteArray decoded;
        const qsizetype taken = data[i] == '&' ? referenceAt(data + i, data + size, decoded) : 0;
        if (taken > 0) {
            result.append(decoded);
            i += taken;
            continue;
        }
        // A double-byte character is copied whole, so that no reference starts on its second byte.
        const qsizetype length = std::max<qsizetype>(charLength(data, i, size), 1);
        result.append(data + i, length);
        i += length;
    }
    return result;
}

QByteArray removeBlanks(const QByteArray &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    return text.mid(begin, end - begin);
}
