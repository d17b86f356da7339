#pragma once

#include <QByteArray>
#include <QString>

// Text as tessarine-collect puts it on standard output and standard error.
namespace ConsoleText {
// The character encoding of the user's locale (LC_CTYPE, once setlocale has read it), as Qt's
// converters name it. The C locale counts as UTF-8, as Qt reads it too.
QByteArray localeEncoding();
bool isUtf8(const QByteArray &encoding);
// For a terminal: control characters other than tab, LF and a CR before an LF shown as ^X (C0,
// and DEL as ^?) or \u0080..\u009f (C1), and bytes kept from the command line (see
// RawArguments) as \xNN, so that no text can move the cursor, recolour or retitle the terminal.
QString visible(QStringView text);
// `text` in `encoding`: bytes kept from the command line as they came, and a character the
// encoding cannot hold as '?'.
QByteArray encode(QStringView text, const QByteArray &encoding);
} // namespace ConsoleText
