// Text operations on arbitrary bytes: the input is split into a text and a sought text.
#include "core/Gbk.h"
#include "core/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = input.indexOf('\x01');
    const QByteArray text = cut < 0 ? input : input.left(cut);
    const QByteArray sought = cut < 0 ? QByteArray("\r\n") : input.mid(cut + 1, 8);

    for (bool ignoreCase : {false, true}) {
        const qsizetype found = findText(text, sought, 1, ignoreCase);
        if (found > 0 && !ignoreCase && text.mid(found - 1, sought.size()) != sought)
            abort();
    }
    const QList<QByteArray> pieces = splitText(text, sought);
    qsizetype total = 0;
    for (const QByteArray &piece : pieces)
        total += piece.size();
    if (total > text.size())
        abort();
    if (replaceText(text, sought, sought, true) != text)
        abort();
    extractBetween(text, sought, QByteArrayLiteral("\""));
    toNumber(text);
    trimText(text);
    removeBlanks(text);
    cleanJsonUrl(text);
    const QByteArray decoded = decodeCharacterReferences(text);
    if (decoded.size() > text.size() || (!text.contains('&') && decoded != text))
        abort();
    // No reference turns into a control character.
    const auto controls = [](const QByteArray &bytes) {
        return std::count_if(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x20; });
    };
    if (controls(decoded) != controls(text))
        abort();
    // Read and written back, a text keeps its length, and reads the same again.
    const QString read = gbkToUnicode(text);
    const QByteArray back = unicodeToGbk(read);
    if (back.size() != text.size() || gbkToUnicode(back) != read)
        abort();
    return 0;
}
