#pragma once

#include <QByteArray>
#include <QString>

// Texts travel as GBK bytes everywhere below the window. Literals are written in UTF-8
// in the source and converted once, on first use.
QByteArray utf8ToGbk(const char *utf8);
QByteArray unicodeToGbk(const QString &text);
QString gbkToUnicode(const QByteArray &gbk);
// Whether `gbk` is plain ASCII, which reads the same in GBK, Latin-1 and UTF-8: most cells
// (times, counts, addresses) need no conversion at all.
bool isAscii(const QByteArray &gbk);
// The longest start of `gbk` of at most `maxBytes` bytes that cuts no two-byte character.
QByteArray gbkPrefix(const QByteArray &gbk, qsizetype maxBytes);

#define GBK(literal)                                                                                         \
    ([]() -> const QByteArray & {                                                                            \
        static const QByteArray converted = utf8ToGbk(literal);                                              \
        return converted;                                                                                    \
    }())
