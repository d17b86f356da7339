#include "export/JsonString.h"

#include "core/Gbk.h"

namespace JsonString {

namespace {

// The most a UTF-16 unit takes written: \uXXXX.
constexpr qsizetype MostPerUnit = 6;

char hexDigit(uint value)
{
    return value < 10 ? char('0' + value) : char('a' + value - 10);
}

// A character below 0x80 as Qt writes it: most as they are, the quote and the backslash after a
// backslash, control characters by their short names or as \u00XX.
char *writeAscii(char *to, char16_t c)
{
    if (c >= 0x20 && c != '"' && c != '\\') {
        *to++ = char(c);
        return to;
    }
    *to++ = '\\';
    switch (c) {
    case '"':
    case '\\':
        *to++ = char(c);
        break;
    case '\b':
        *to++ = 'b';
        break;
    case '\f':
        *to++ = 'f';
        break;
    case '\n':
        *to++ = 'n';
        break;
    case '\r':
        *to++ = 'r';
        break;
    case '\t':
        *to++ = 't';
        break;
    default:
        *to++ = 'u';
        *to++ = '0';
        *to++ = '0';
        *to++ = hexDigit(c >> 4);
        *to++ = hexDigit(c & 0xF);
    }
    return to;
}

// The units of `text` written from `to` on, which has room for MostPerUnit a unit.
char *writeUnits(char *to, QStringView text)
{
    const char16_t *at = text.utf16();
    const char16_t *const end = at + text.size();
    while (at != end) {
        const char16_t u = *at++;
        if (u < 0x80) {
            to = writeAscii(to, u);
        } else if (u < 0x800) {
            *to++ = char(0xC0 | (u >> 6));
            *to++ = char(0x80 | (u & 0x3F));
        } else if (!QChar::isSurrogate(u)) {
            *to++ = char(0xE0 | (u >> 12));
            *to++ = char(0x80 | ((u >> 6) & 0x3F));
            *to++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && at != end && QChar::isLowSurrogate(*at)) {
            const char32_t code = QChar::surrogateToUcs4(u, *at++);
            *to++ = char(0xF0 | (code >> 18));
            *to++ = char(0x80 | ((code >> 12) & 0x3F));
            *to++ = char(0x80 | ((code >> 6) & 0x3F));
            *to++ = char(0x80 | (code & 0x3F));
        } else {
            // A unit that UTF-8 cannot carry alone: Qt writes it as an escape.
            *to++ = '\\';
            *to++ = 'u';
            *to++ = hexDigit(u >> 12);
            *to++ = hexDigit((u >> 8) & 0xF);
            *to++ = hexDigit((u >> 4) & 0xF);
            *to++ = hexDigit(u & 0xF);
        }
    }
    return to;
}

// Makes room at the end of `out` for a quoted string of `units` units, calls write(from), which
// returns the end of what it wrote, and keeps what it wrote. Growing by resize() keeps the
// appends of a long output amortised.
template <typename Write> void appendQuoted(QByteArray &out, qsizetype units, Write write)
{
    const qsizetype start = out.size();
    out.resize(start + units * MostPerUnit + 2);
    char *const begin = out.data();
    char *to = begin + start;
    *to++ = '"';
    to = write(to);
    *to++ = '"';
    out.resize(to - begin);
}

} // namespace

void append(QByteArray &out, QStringView text)
{
    appendQuoted(out, text.size(), [text](char *to) { return writeUnits(to, text); });
}

void appendGbk(QByteArray &out, const QByteArray &gbk)
{
    if (!isAscii(gbk)) {
        append(out, gbkToUnicode(gbk));
        return;
    }
    appendQuoted(out, gbk.size(), [&gbk](char *to) {
        for (const char c : gbk)
            to = writeAscii(to, char16_t(c));
        return to;
    });
}

} // namespace JsonString
