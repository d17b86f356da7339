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
