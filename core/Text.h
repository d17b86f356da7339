#pragma once

#include <QByteArray>
#include <QList>

// Text operations over GBK byte strings. Positions count bytes from 1; a failed search
// gives -1. Searches step over double-byte characters: a lead byte with its trail byte is one
// character (see gbkCharLength), any other byte one of its own, and a byte of 0x80 or more at
// the very end of a text ends the stepping.

qsizetype textLength(const QByteArray &text);
qsizetype findText(const QByteArray &text, const QByteArray &sought, qsizetype startPosition = 1,
                   bool ignoreCase = false);
QByteArray midText(const QByteArray &text, qsizetype start, qsizetype count);
QByteArray replaceText(const QByteArray &text, const QByteArray &oldText, const QByteArray &newText,
                       bool caseSensitive);
QList<QByteArray> splitText(const QByteArray &text, const QByteArray &separator);
double toNumber(const QByteArray &text);
QByteArray numberToText(double number);
QByteArray trimText(const QByteArray &text);
bool textEquals(const QByteArray &a, const QByteArray &b);

// The text between the first start marker and the next end marker behind it, both found
// without regard to the case of A-Z; "#引号" in a marker stands for a double quote.
QByteArray extractBetween(const QByteArray &text, const QByteArray &startMarker, const QByteArray &endMarker);
QByteArray cleanJsonUrl(const QByteArray &text);
// The text with its HTML character references (each ending in ';') turned into their characters:
// &amp; &lt; &gt; &quot; &apos;, and &#NNN; or &#xHHH; when GBK has the character and it is no
// control character (below U+0020). Any other reference, and any '&' that starts none, stays as it stands;
// one pass, so "&amp;lt;" gives "&lt;".
QByteArray decodeCharacterReferences(const QByteArray &text);
QByteArray removeBlanks(const QByteArray &text);
