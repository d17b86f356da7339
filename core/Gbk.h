#pragma once

#include <QByteArray>
#include <QString>

// Texts travel as GBK bytes everywhere below the window. Literals are written in UTF-8
// in the source and converted once, on first use.
QByteArray utf8ToGbk(const char *utf8);
// A character GBK lacks (U+FFFD among them) becomes the byte 0xFF, which reads back as U+FFFD.
QByteArray unicodeToGbk(const QString &text);
// Each byte that is no GBK character reads as U+FFFD, and everything around it as it stands.
QString gbkToUnicode(const QByteArray &gbk);
// Whether `gbk` is plain ASCII, which reads the same in GBK, Latin-1 and UTF-8: most cells
// (times, counts, addresses) need no conversion at all.
bool isAscii(const QByteArray &gbk);
// The longest start of `gbk` of at most `maxBytes` bytes that cuts no two-byte character.
QByteArray gbkPrefix(const QByteArray &gbk, qsizetype maxBytes);

// The bytes the character at `at` of a text of `size` bytes takes: two for a lead byte
// (0x81-0xFE) with a trail byte (0x40-0xFE but 0x7F) behind it, else one. A byte that is no
// character (0x80, 0xFF, a lead byte without its trail, as in a name cut by bytes) stands
// alone, so that the text behind it reads as it is.
inline qsizetype gbkCharLength(const char *data, qsizetype at, qsizetype size)
{
    const auto lead = static_cast<unsigned char>(data[at]);
    if (lead < 0x81 || lead > 0xFE || at + 1 >= size)
        return 1;
    const auto trail = static_cast<unsigned char>(data[at + 1]);
    return trail >= 0x40 && trail != 0x7F && trail != 0xFF ? 2 : 1;
}

#define GBK(literal)                                                                                         \
    ([]() -> const QByteArray & {                                                                            \
        static const QByteArray converted = utf8ToGbk(literal);                                              \
        return converted;                                                                                    \
    }())
