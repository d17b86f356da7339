#pragma once

#include <QByteArray>
#include <QString>

// Command-line arguments as text that keeps their bytes: file names and addresses need not be
// UTF-8 (a file named in GBK, an address with any bytes), and must reach the file system and the
// fetcher exactly as typed. A byte that is not part of a UTF-8 character is held as one of
// U+DC80..U+DCFF, a code point no UTF-8 text can hold alone (Python's "surrogateescape").
namespace RawArguments {
QString text(const QByteArray &argument);
// The bytes back: held bytes as they came, everything else in UTF-8.
QByteArray bytes(const QString &text);
// The byte held at `at`, or -1 when the text has a character there.
int heldByteAt(QStringView text, qsizetype at);
} // namespace RawArguments
