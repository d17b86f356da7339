#include "core/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

// A converter is made once a thread: opening one looks the codec up by name, which costs more
// than converting a cell. Each text starts from a clean state.
QByteArray unicodeToGbk(const QString &text)
{
    thread_local QStringEncoder encoder("GBK");
    encoder.resetState();
    return encoder.encode(text);
}

QByteArray utf8ToGbk(const char *utf8)
{
    return unicodeToGbk(QString::fromUtf8(utf8));
}

QString gbkToUnicode(const QByteArray &gbk)
{
    thread_local QStringDecoder decoder("GBK");
    decoder.resetState();
    return decoder.decode(gbk);
}

bool isAscii(const QByteArray &gbk)
{
    return std::all_of(gbk.begin(), gbk.end(), [](char c) { return uchar(c) < 0x80; });
}

QByteArray gbkPrefix(const QByteArray &gbk, qsizetype maxBytes)
{
    if (gbk.size() <= maxBytes)
        return gbk;
    qsizetype cut = 0;
    while (cut < maxBytes) {
        const auto byte = static_cast<unsigned char>(gbk[cut]);
        const qsizetype length = byte >= 0x81 && byte <= 0xFE ? 2 : 1; // a lead byte and its trail
        if (cut + length > maxBytes)
            break;
        cut += length;
    }
    return gbk.first(cut);
}
