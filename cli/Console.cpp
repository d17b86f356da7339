#include "cli/Console.h"

#include "cli/ConsoleText.h"

#include <QStringDecoder>

#include <cstdio>

#include <unistd.h>

namespace Console {

QByteArray forStream(const QString &text, int fd)
{
    return ConsoleText::encode(isatty(fd) ? ConsoleText::visible(text) : text, ConsoleText::localeEncoding());
}

void complain(const QString &text)
{
    const QByteArray line = forStream(QStringLiteral("tessarine-collect: ") + text + u'\n', STDERR_FILENO);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

bool writeStandardOutput(const QByteArrayList &chunks)
{
    for (const QByteArray &bytes : chunks) {
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
            return false;
    }
    return std::fflush(stdout) == 0;
}

QByteArrayList recode(const QByteArrayList &chunks, const QByteArray &from, const QByteArray &to,
                      bool terminal)
{
    if (!terminal && from.compare(to, Qt::CaseInsensitive) == 0)
        return chunks;
    QByteArrayList out;
    out.reserve(chunks.size());
    // Each chunk ends at a row's end, so none cuts a character.
    QStringDecoder decoder(from.constData());
    for (const QByteArray &chunk : chunks) {
        QString text = decoder.decode(chunk);
        if (out.isEmpty() && text.startsWith(u'\xFEFF') && !ConsoleText::isUtf8(to))
            text.remove(0, 1);
        out.append(ConsoleText::encode(terminal ? ConsoleText::visible(text) : text, to));
    }
    return out;
}

} // namespace Console
