#include "core/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

constexpr char NoCharacter = '\xFF';

bool isNoCharacter(const char *data, qsizetype at, qsizetype size)
{
    return static_cast<unsigned char>(data[at]) >= 0x80 && gbkCharLength(data, at, size) == 1;
}

} // namespace

// A converter is made once a thread: opening one looks the codec up by name, which costs more
// than converting a cell. Each text starts from a clean state.
QByteArray unicodeToGbk(const QString &text)
{
    thread_local QStringEncoder encoder("GBK");
    encoder.resetState();
    QByteArray gbk = encoder.encode(text);
    // Told by reading back: the converter writes "?" for what GBK lacks and keeps its error flag
    // once it had one.
    if (gbkToUnicode(gbk) == text)
        return gbk;
    gbk.clear();
    for (qsizetype at = 0; at < text.size();) {
        const bool pair = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        const QString character = text.sliced(at, pair ? 2 : 1);
        encoder.resetState();
        const QByteArray bytes = encoder.encode(character);
        gbk += gbkToUnicode(bytes) == character ? bytes : QByteArray(1, NoCharacter);
        at += character.size();
    }
    return gbk;
}

QByteArray utf8ToGbk(const char *utf8)
{
    return unicodeToGbk(QString::fromUtf8(utf8));
}

QString gbkToUnicode(const QByteArray &gbk)
{
    thread_local QStringDecoder decoder("GBK");
    const char *data = gbk.constData();
    const qsizetype size = gbk.size();
    QString text;
    // Runs of whole characters go to the decoder, which would hold a lead byte at a run's end for
    // a next call and turn 0x80 and 0xFF into characters of Windows' code page.
    qsizetype run = 0;
    const auto decodeRun = [&](qsizetype end) {
        decoder.resetState();
        text += decoder.decode(QByteArrayView(data + run, end - run));
    };
    for (qsizetype at = 0; at < size;) {
        if (isNoCharacter(data, at, size)) {
            decodeRun(at);
            text += QChar(QChar::ReplacementCharacter);
            run = at + 1;
        }
        at += gbkCharLength(data, at, size);
    }
    if (run == 0) {
        decoder.resetState();
        return decoder.decode(gbk);
    }
    decodeRun(size);
    return text;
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
        const qsizetype length = gbkCharLength(gbk.constData(), cut, gbk.size());
        if (cut + length > maxBytes)
            break;
        cut += length;
    }
    return gbk.first(cut);
}
