#include "core/FoldedNames.h"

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

// Folds `text` into `out`, which has room for text.size() bytes; returns the end of what was
// written.
uchar *foldInto(const QByteArray &text, uchar *out)
{
    const auto *at = reinterpret_cast<const uchar *>(text.constData());
    const uchar *const end = at + text.size();
    while (at < end)
        at += foldCharacter(at, end, out);
    return out;
}

} // namespace

QByteArray FoldedNames::fold(const QByteArray &text)
{
    QByteArray folded(text.size(), Qt::Uninitialized);
    auto *begin = reinterpret_cast<uchar *>(folded.data());
    folded.truncate(foldInto(text, begin) - begin);
    return folded;
}

// Each character's place in the folded name is noted as it is folded: folding keeps the
// characters whole (a byte that is no character with the next one is one by itself, so a name
// cut by bytes reads as the grid shows it), so these are the places a walk over the folded name
// would stop at.
void FoldedNames::append(const QByteArray &name)
{
    const std::size_t start = m_text.size();
    m_text.resize(start + std::size_t(name.size()));
    m_starts.resize((m_text.size() + 63) / 64);
    uchar *const block = m_text.data();
    uchar *out = block + start;
    const auto *at = reinterpret_cast<const uchar *>(name.constData());
    const uchar *const end = at + name.size();
    while (at < end) {
        const auto place = std::size_t(out - block);
        m_starts[place / 64] |= quint64(1) << (place % 64);
        at += foldCharacter(at, end, out);
    }
    m_text.resize(std::size_t(out - block));
    m_ends.push_back(qsizetype(m_text.size()));
}

void FoldedNames::reserve(int names)
{
    m_ends.reserve(std::size_t(names));
}

// Whether the folded name in [begin, end) of the block holds `sought` at a character.
bool FoldedNames::holdsBetween(qsizetype begin, qsizetype end, const QByteArray &sought) const
{
    const qsizetype length = sought.size();
    const auto *text = reinterpret_cast<const char *>(m_text.data());
    for (qsizetype at = begin; end - at >= length;) {
        const auto *hit = static_cast<const char *>(std::memchr(text + at, sought[0], end - length + 1 - at));
        if (!hit)
            return false;
        at = hit - text;
        if (std::memcmp(hit, sought.constData(), length) == 0 && startsCharacter(at))
            return true;
        ++at;
    }
    return false;
}

std::vector<int> FoldedNames::holding(const QByteArray &sought) const
{
    std::vector<int> names;
    if (sought.isEmpty()) {
        for (int name = 0; name < size(); ++name)
            names.push_back(name);
        return names;
    }
    // One pass over the block: from each place the first byte is found at on, the name it lies
    // in; once a name holds the text, the search goes on from the next name.
    const qsizetype length = sought.size();
    const auto total = qsizetype(m_text.size());
    const auto *text = reinterpret_cast<const char *>(m_text.data());
    int name = 0;
    for (qsizetype at = 0; total - at >= length;) {
        const auto *hit =
            static_cast<const char *>(std::memchr(text + at, sought[0], total - length + 1 - at));
        if (!hit)
            break;
        at = hit - text;
        while (m_ends[std::size_t(name)] <= at)
            ++name;
        const qsizetype end = m_ends[std::size_t(name)];
        if (end - at >= length && std::memcmp(hit, sought.constData(), length) == 0 && startsCharacter(at)) {
            names.push_back(name);
            at = end;
        } else {
            ++at;
        }
    }
    return names;
}

std::vector<int> FoldedNames::holding(const QByteArray &sought, const std::vector<int> &among) const
{
    std::vector<int> names;
    for (const int name : among) {
        if (sought.isEmpty() || holdsBetween(beginOf(name), m_ends[std::size_t(name)], sought))
            names.push_back(name);
    }
    return names;
}
