#include "core/FoldedMatcher.h"

#include "core/Gbk.h"

#include <cstring>

namespace {

qsizetype characterLength(const uchar *at, const uchar *end)
{
    return gbkCharLength(reinterpret_cast<const char *>(at), 0, end - at);
}

// Appends the folded form of the character at `at` to `out`; returns the bytes it took. Full-width
// digits and Latin letters are the GBK codes A3B0-A3B9, A3C1-A3DA and A3E1-A3FA.
qsizetype foldCharacter(const uchar *at, const uchar *end, uchar *&out)
{
    const uchar byte = *at;
    if (characterLength(at, end) == 1) {
        *out++ = byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte;
        return 1;
    }
    const uchar trail = at[1];
    if (byte == 0xA3 && ((trail >= 0xB0 && trail <= 0xB9) || (trail >= 0xC1 && trail <= 0xDA) ||
                         (trail >= 0xE1 && trail <= 0xFA))) {
        const uchar half = trail - 0x80;
        *out++ = half >= 'A' && half <= 'Z' ? half + ('a' - 'A') : half;
        return 2;
    }
    *out++ = byte;
    *out++ = trail;
    return 2;
}

// Folds into `out`, which has room for text.size() bytes; returns the end of what was written.
uchar *foldInto(const QByteArray &text, uchar *out)
{
    const auto *at = reinterpret_cast<const uchar *>(text.constData());
    const uchar *end = at + text.size();
    while (at < end)
        at += foldCharacter(at, end, out);
    return out;
}

} // namespace

FoldedMatcher::FoldedMatcher(const QByteArray &sought) : m_sought(fold(sought)) {}

QByteArray FoldedMatcher::fold(const QByteArray &text)
{
    QByteArray folded(text.size(), Qt::Uninitialized);
    uchar *begin = reinterpret_cast<uchar *>(folded.data());
    folded.truncate(foldInto(text, begin) - begin);
    return folded;
}

bool FoldedMatcher::matches(const QByteArray &text) const
{
    const qsizetype length = m_sought.size();
    if (length == 0)
        return true;
    if (text.size() < length)
        return false;
    // Names are short: one buffer per thread, folded whole, then compared at each character.
    thread_local QByteArray buffer;
    if (buffer.size() < text.size())
        buffer.resize(text.size());
    auto *folded = reinterpret_cast<uchar *>(buffer.data());
    const uchar *end = foldInto(text, folded);
    const auto *sought = reinterpret_cast<const uchar *>(m_sought.constData());
    for (const uchar *at = folded; end - at >= length; at += characterLength(at, end)) {
        if (*at == *sought && std::memcmp(at, sought, length) == 0)
            return true;
    }
    return false;
}
