#include "cli/RawArguments.h"

namespace RawArguments {

namespace {

constexpr char16_t HeldBase = 0xDC00;

// The code point of the UTF-8 character at `at` and its length, or a length of 0 when the bytes
// there are no well-formed character (overlong forms and encoded surrogates included).
std::pair<char32_t, int> utf8Character(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? uchar(bytes[i]) : 0u; };
    const uchar lead = byte(at);
    const int length = lead < 0x80                    ? 1
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                       : (lead & 0xF0) == 0xE0        ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
    if (length <= 1)
        return {lead, length};
    char32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return {0, 0};
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < Smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {0, 0};
    return {code, length};
}

} // namespace

QString text(const QByteArray &argument)
{
    QString out;
    out.reserve(argument.size());
    for (qsizetype at = 0; at < argument.size();) {
        const auto [code, length] = utf8Character(argument, at);
        if (length == 0) {
            out += QChar(char16_t(HeldBase + uchar(argument[at])));
            ++at;
            continue;
        }
        const char32_t units[] = {code};
        out += QString::fromUcs4(units, 1);
        at += length;
    }
    return out;
}

int heldByteAt(QStringView text, qsizetype at)
{
    const char16_t unit = text[at].unicode();
    // The second half of a character beyond U+FFFF may fall in the same range.
    if (unit < HeldBase + 0x80 || unit > HeldBase + 0xFF || (at > 0 && text[at - 1].isHighSurrogate()))
        return -1;
    return unit - HeldBase;
}

QByteArray bytes(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    qsizetype start = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        const int held = at < text.size() ? heldByteAt(text, at) : 0;
        if (held < 0)
            continue;
        out += QStringView(text).sliced(start, at - start).toUtf8();
        if (at < text.size())
            out += char(held);
        start = at + 1;
    }
    return out;
}

} // namespace RawArguments
