#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// Standard output and standard error as tessarine-collect writes them.
namespace Console {
// Text for people as it goes to the stream `fd`: in the locale's encoding and, on a terminal,
// with its control characters made visible.
QByteArray forStream(const QString &text, int fd);
// "tessarine-collect: " and the text, as a line on standard error.
void complain(const QString &text);
// The terminal that `path` names (/dev/tty, or /dev/stdout on a terminal), opened for writing;
// -1 for any other path. A terminal is no file to replace: it gets the table as standard output
// would.
int openTerminal(const QByteArray &path);
// The table as it goes out: from the encoding of its format into `to`, and made visible for a
// terminal. The bytes stay as they are when neither asks for a change. The byte order mark of
// the CSV file is kept in UTF-8 only.
QByteArrayList recode(const QByteArrayList &chunks, const QByteArray &from, const QByteArray &to,
                      bool terminal);
} // namespace Console
