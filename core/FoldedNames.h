#pragma once

#include <QByteArray>

#include <vector>

// Finds a GBK text inside names as a shopper types it: Latin letters without regard to case, and
// the full-width forms of Latin letters and digits (ＡＢ１) as the half-width ones (ab1). Matches
// start at a character, never at the second byte of a two-byte one. The names are folded once,
// as they are added, and kept end to end in one block, so that a search reads one run of memory
// and folds nothing.
class FoldedNames
{
public:
    // The text with every letter and digit in its half-width, lower-case form.
    static QByteArray fold(const QByteArray &text);

    void append(const QByteArray &name);
    // Room for this many names in all.
    void reserve(int names);
    int size() const { return int(m_ends.size()); }

    // The names, numbered in the order they were added, that hold `sought`, a text as fold()
    // gives it; every name holds the empty text.
    std::vector<int> holding(const QByteArray &sought) const;
    // The same among the names numbered `among`, in ascending order.
    std::vector<int> holding(const QByteArray &sought, const std::vector<int> &among) const;

private:
    qsizetype beginOf(int name) const { return name == 0 ? 0 : m_ends[std::size_t(name) - 1]; }
    bool startsCharacter(qsizetype at) const { return m_starts[std::size_t(at) / 64] >> (at % 64) & 1; }
    bool holdsBetween(qsizetype begin, qsizetype end, const QByteArray &sought) const;

    std::vector<uchar> m_text;     // the folded names, end to end
    std::vector<qsizetype> m_ends; // where each name ends in m_text
    std::vector<quint64> m_starts; // a bit for each byte of m_text: whether a character starts there
};
