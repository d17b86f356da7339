/*
 * Checks PageLines, which holds a page as bytes plus line starts, against splitText on "\r\n".
 * Every line read through lineCount and line must equal the split's, for empty pages, trailing
 * pairs, lone line feeds or carriage returns, and double-byte characters. A second test drops read
 * lines with keepLinesFrom and checks the returned numbering, the lines that remain and the bytes
 * still held.
 */
#include "collect/PageLines.h"
#include "core/Text.h"

#include <QTest>

// A page held as bytes and line starts reads back the lines of the plain CR LF split, before and
// after it gives back the lines already read.
class TestPageLines : public QObject
{
    Q_OBJECT

private slots:
    void linesAreThoseOfTheSplit_data();
    void linesAreThoseOfTheSplit();
    void readLinesAreGivenBackWhenTheyAreMostOfThePage_data();
    void readLinesAreGivenBackWhenTheyAreMostOfThePage();
};

namespace {

QList<QByteArray> linesOf(const PageLines &page)
{
    QList<QByteArray> lines;
    for (qsizetype n = 0; n < page.lineCount(); ++n)
        lines.append(page.line(n));
    return lines;
}

} // namespace

void TestPageLines::linesAreThoseOfTheSplit_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("an empty page has no line") << QByteArray();
    QTest::newRow("a page without a line break is one line") << QByteArray("abc");
    QTest::newRow("a pair at the end adds no empty line") << QByteArray("a\r\nb\r\n");
    QTest::newRow("a pair alone is one empty line") << QByteArray("\r\n");
    QTest::newRow("adjacent pairs keep the empty line between them") << QByteArray("a\r\n\r\nb");
    QTest::newRow("a line feed alone breaks no line") << QByteArray("a\nb\rc\r\n");
    QTest::newRow("a carriage return that ends a double-byte character starts no pair")
        << QByteArray("a\x81\r\nb\r\nc");
    QTest::newRow("a lead byte at the very end ends the stepping") << QByteArray("a\r\nb\x81");
}

void TestPageLines::linesAreThoseOfTheSplit()
{
    QFETCH(QByteArray, text);
    const PageLines page(text);
    QCOMPARE(linesOf(page), splitText(text, "\r\n"));
    // Asking for the line one past the end gives an empty array.
    QCOMPARE(page.line(page.lineCount()), QByteArray());
}

void TestPageLines::readLinesAreGivenBackWhenTheyAreMostOfThePage_data()
{
    QTest::addColumn<int>("readLines");
    QTest::addColumn<bool>("givenBack");

    // 100 lines of 98 bytes each.
    QTest::newRow("nothing read keeps the page") << 0 << false;
    QTest::newRow("a few lines read keep the page whole") << 10 << false;
    QTest::newRow("most lines read are given back") << 90 << true;
    QTest::newRow("every line read leaves nothing") << 100 << true;
}

void TestPageLines::readLinesAreGivenBackWhenTheyAreMostOfThePage()
{
    QFETCH(int, readLines);
    QFETCH(bool, givenBack);

    QList<QByteArray> lines;
    for (int n = 0; n < 100; ++n)
        lines.append(QByteArray::number(n).leftJustified(98, 'x'));
    // Joined with 99 pairs, the page is 100 * 98 + 99 * 2 = 9998 bytes of text.
    PageLines page(lines.join("\r\n"));
    const qsizetype before = page.heldBytes();
    // The result is the index where the first kept line now sits. It stays readLines when nothing
    // is given back, and becomes 0 when the read lines are dropped and the rest are renumbered.
    const qsizetype renumbered = page.keepLinesFrom(readLines);

    QCOMPARE(renumbered, givenBack ? 0 : readLines);
    QCOMPARE(linesOf(page).mid(renumbered), lines.mid(readLines));
    // After 90 of the 100 lines, about a tenth of the text remains, well inside the fifth that the
    // check allows.
    QVERIFY(givenBack ? page.heldBytes() <= before / 5 : page.heldBytes() == before);
}

QTEST_APPLESS_MAIN(TestPageLines)
#include "test_pagelines.moc"
