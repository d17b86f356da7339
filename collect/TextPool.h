#pragma once

#include <QByteArray>
#include <QSet>

// Shares one copy of each short text among the rows of a collection: start times, prices and
// sources repeat across thousands of offers, and each copy of its own costs a block of memory.
// Holds a bounded number of texts, so that a marketplace of all-different texts costs little.
class TextPool
{
public:
    static constexpr qsizetype MaxTextBytes = 16;
    static constexpr qsizetype MaxTexts = 4096;

    // The pool's copy of the text when it has one, or takes this one as it while it has room.
    QByteArray share(const QByteArray &text)
    {
        if (text.size() > MaxTextBytes)
            return text;
        const auto found = m_texts.constFind(text);
        if (found != m_texts.cend())
            return *found;
        if (m_texts.size() < MaxTexts)
            m_texts.insert(text);
        return text;
    }

private:
    QSet<QByteArray> m_texts;
};
