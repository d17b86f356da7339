/*
 * Finds the locale's encoding, makes text safe to show on a terminal, and encodes text. Bytes held
 * from the command line pass through both unchanged.
 */
#include "cli/ConsoleText.h"

#include "cli/RawArguments.h"

#include <QStringEncoder>

#include <langinfo.h>

namespace ConsoleText {

QByteArray localeEncoding()
{
    // nl_langinfo reflects LC_CTYPE only after setlocale. "ANSI_X3.4-1968" is how the C locale
    // names ASCII, and it is mapped to UTF-8 like an empty name.
    const QByteArray codeset(nl_langinfo(CODESET));
    return codeset.isEmpty() || codeset == "ANSI_X3.4-1968" ? QByteArrayLiteral("UTF-8") : codeset;
}

bool isUtf8(const QByteArray &encoding)
{
    return encoding.compare("UTF-8", Qt::CaseInsensitive) == 0 ||
           encoding.compare("UTF8", Qt::CaseInsensitive) == 0;
}

QString visible(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        const int held = RawArguments::heldByteAt(text, at);
        // A held byte is shown as \x and two hex digits, so a held 0xff prints as \xff.
        if (held >= 0)
            out += QStringLiteral("\\x%1").arg(held, 2, 16, QLatin1Char('0'));
        else if (c == u'\t' || c == u'\n' || (c == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n'))
            out += QChar(c);
        else if (c < 0x20 || c == 0x7F)
            out.append(u'^').append(QChar(char16_t(c ^ 0x40)));
        else if (c >= 0x80 && c < 0xA0)
            out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
        else
            out += QChar(c);
    }
    return out;
}

QByteArray encode(QStringView text, const QByteArray &encoding)
{
    // For UTF-8, RawArguments::bytes writes the held bytes back as they came.
    if (isUtf8(encoding))
        return RawArguments::bytes(text.toString());
    QStringEncoder encoder(encoding.constData());
    // An encoding name Qt does not know falls back to the UTF-8 path.
    if (!encoder.isValid())
        return RawArguments::bytes(text.toString());
    QByteArray out;
    qsizetype start = 0;
    // The loop runs one past the end with held set to 0, which flushes the last run of text
    // without adding a byte. Each held byte splits the text into runs, and each run is encoded on
    // its own.
    for (qsizetype at = 0; at <= text.size(); ++at) {
        const int held = at < text.size() ? RawArguments::heldByteAt(text, at) : 0;
        if (held < 0)
            continue;
        out += encoder.encode(text.sliced(start, at - start));
        if (at < text.size())
            out += char(held);
        start = at + 1;
    }
    return out;
}

} // namespace ConsoleText
