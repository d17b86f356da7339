#pragma once

#include <QByteArray>

// Finds a GBK text inside names as a shopper types it: Latin letters without regard to case, and
// the full-width forms of Latin letters and digits (ＡＢ１) as the half-width ones (ab1). Matches
// start at a character, never at the second byte of a two-byte one.
class FoldedMatcher
{
public:
    explicit FoldedMatcher(const QByteArray &sought);

    bool isEmpty() const { return m_sought.isEmpty(); }
    bool matches(const QByteArray &text) const;

    // The text with every letter and digit in its half-width, lower-case form.
    static QByteArray fold(const QByteArray &text);

private:
    QByteArray m_sought; // folded
};
