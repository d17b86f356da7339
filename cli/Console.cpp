/*
 * Prepares what goes to standard output and standard error. Messages are encoded in the locale's
 * encoding, and on a terminal their control characters are made visible. A path given for output
 * is recognised when it names a terminal. Table bytes are recoded from their format's encoding
 * into the one asked for.
 */
#include "cli/Console.h"

#include "cli/ConsoleText.h"
#include "core/Gbk.h"

#include <QStringDecoder>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Console {

// isatty on the target stream alone decides whether control characters are made visible.
QByteArray forStream(const QString &text, int fd)
{
    return ConsoleText::encode(isatty(fd) ? ConsoleText::visible(text) : text, ConsoleText::localeEncoding());
}

void complain(const QString &text)
{
    const QByteArray line = forStream(QStringLiteral("tessarine-collect: ") + text + u'\n', STDERR_FILENO);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

int openTerminal(const QByteArray &path)
{
    struct stat target
    {
    };
    // Only a character device can be a terminal; opening one is what writing to it does anyway.
    if (path.isEmpty() || stat(path.constData(), &target) != 0 || !S_ISCHR(target.st_mode))
        return -1;
    // O_NOCTTY keeps the open from making this the process's controlling terminal, and O_CLOEXEC
    // keeps the descriptor out of child processes.
    const int fd = open(path.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    // A character device that is not a terminal, such as /dev/null, is closed and treated like any
    // other path.
    if (fd >= 0 && !isatty(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

QByteArrayList recode(const QByteArrayList &chunks, const QByteArray &from, const QByteArray &to,
                      bool terminal)
{
    // With no terminal and the same encoding on both sides, the chunks come back untouched.
    if (!terminal && from.compare(to, Qt::CaseInsensitive) == 0)
        return chunks;
    QByteArrayList out;
    out.reserve(chunks.size());
    // Each chunk ends at a row's end, so none cuts a character.
    QStringDecoder decoder(from.constData());
    for (const QByteArray &chunk : chunks) {
        // UTF-8 chunks go through the decoder; anything else is decoded as GBK.
        QString text = ConsoleText::isUtf8(from) ? QString(decoder.decode(chunk)) : gbkToUnicode(chunk);
        // A byte order mark is dropped only from the first chunk, and only when the target is not
        // UTF-8.
        if (out.isEmpty() && text.startsWith(u'\xFEFF') && !ConsoleText::isUtf8(to))
            text.remove(0, 1);
        out.append(ConsoleText::encode(terminal ? ConsoleText::visible(text) : text, to));
    }
    return out;
}

} // namespace Console
