#include "core/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

QByteArray unicodeToGbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QByteArray utf8ToGbk(const char *utf8)
{
    return unicodeToGbk(QString::fromUtf8(utf8));
}

QString gbkToUnicode(const QByteArray &gbk)
{
    QStringDecoder decoder("GBK");
    return decoder.decode(gbk);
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
