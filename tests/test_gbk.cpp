/*
 * Checks the GBK helpers against each other: gbkToUnicode reads bytes, unicodeToGbk writes text
 * back, and gbkPrefix cuts bytes to a length. The reading cases are also written back and read
 * again, so a byte that reads as U+FFFD must come back as exactly one byte. The writing cases show
 * that one byte, 0xFF, for each character GBK cannot hold. The prefix cases check that a cut never
 * splits a two-byte character.
 */
#include "core/Gbk.h"

#include <QTest>

// GBK bytes read as text and written back: a byte that is no character reads as U+FFFD alone,
// and a character GBK lacks is written as the byte that reads so.
class TestGbk : public QObject
{
    Q_OBJECT

private slots:
    void eachByteThatIsNoCharacterReadsAsOneReplacement_data();
    void eachByteThatIsNoCharacterReadsAsOneReplacement();
    void charactersGbkLacksAreWrittenAsTheByteThatReadsAsAReplacement_data();
    void charactersGbkLacksAreWrittenAsTheByteThatReadsAsAReplacement();
    void aPrefixCutsNoCharacterAndKeepsALoneLeadByte();
};

void TestGbk::eachByteThatIsNoCharacterReadsAsOneReplacement_data()
{
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QString>("expected");

    // Each r in the expected texts below stands for one byte of the GBK input.
    const QString r(QChar::ReplacementCharacter);
    QTest::newRow("a name cut after the lead byte of its last character")
        << GBK("商品名称") + "\xb5" << QStringLiteral("商品名称") + r;
    QTest::newRow("0x80, which GBK leaves unassigned") << QByteArray("abc\x80") << "abc" + r;
    QTest::newRow("0xFF, which GBK leaves unassigned") << QByteArray("abc\xff") << "abc" + r;
    QTest::newRow("a lone lead byte") << QByteArray("\x81") << r;
    // The lead byte 0xA1 pairs with the first byte of 后 and reads as 『, so the leftover second
    // byte of 后 reads as one replacement.
    QTest::newRow("a lead byte before a character takes its lead byte as its trail")
        << GBK("前") + "\xa1" + GBK("后") << QStringLiteral("前『") + r;
    QTest::newRow("a lead byte before ASCII leaves the ASCII as it is")
        << QByteArray("\xb5</a> 1\x81\x30") << r + "</a> 1" + r + "0";
    // Four bytes give four characters: 0xB5 alone, DEL as itself, then 0xB5 and 0xFF as a
    // replacement each.
    QTest::newRow("a lead byte before DEL or 0xFF stands alone")
        << QByteArray("\xb5\x7f\xb5\xff") << r + QChar(0x7f) + r + r;
    QTest::newRow("0x80 before a character leaves the character whole")
        << QByteArray("\x80\xd6\xd0") << r + QStringLiteral("中");
    QTest::newRow("a trail byte in the ASCII range belongs to its character")
        << QByteArray("\x81\x40") << QStringLiteral("丂");
    QTest::newRow("a user-defined character reads as the code page has it")
        << QByteArray("\xaa\xa1") << QString(QChar(0xE000));
    QTest::newRow("a text without such bytes is read whole")
        << GBK("M&G 中性笔") << QStringLiteral("M&G 中性笔");
}

void TestGbk::eachByteThatIsNoCharacterReadsAsOneReplacement()
{
    QFETCH(QByteArray, gbk);
    QFETCH(QString, expected);
    QCOMPARE(gbkToUnicode(gbk), expected);
    // Written back, each replacement is one byte again: a text keeps its length and its characters.
    const QByteArray back = unicodeToGbk(gbkToUnicode(gbk));
    // This holds only because unicodeToGbk writes each U+FFFD as one byte, as the cases further
    // down check.
    QCOMPARE(back.size(), gbk.size());
    QCOMPARE(gbkToUnicode(back), expected);
}

void TestGbk::charactersGbkLacksAreWrittenAsTheByteThatReadsAsAReplacement_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    // The literal is split so that the hex escape \xff does not take the b, or the 1 below, as
    // another hex digit.
    QTest::newRow("the replacement character") << QStringLiteral("a\uFFFDb")
                                               << QByteArray("a\xff"
                                                             "b");
    QTest::newRow("the euro sign, 0x80 in Windows' code page only") << QStringLiteral("\u20AC1")
                                                                    << QByteArray("\xff"
                                                                                  "1");
    // A surrogate pair is one character here, so it gives one 0xFF, not two.
    QTest::newRow("a character beyond U+FFFF is one byte")
        << QStringLiteral("😀中") << QByteArray("\xff\xd6\xd0");
    QTest::newRow("a lone surrogate") << QString(QChar(0xD800)) + "x"
                                      << QByteArray("\xff"
                                                    "x");
    // The question mark is a real character, kept apart from the 0xFF written for a missing one.
    QTest::newRow("a question mark stays one") << QStringLiteral("?") << QByteArray("?");
}

void TestGbk::charactersGbkLacksAreWrittenAsTheByteThatReadsAsAReplacement()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(unicodeToGbk(text), expected);
}

void TestGbk::aPrefixCutsNoCharacterAndKeepsALoneLeadByte()
{
    const QByteArray zhong("\xd6\xd0");
    // A cut at 2 would split 中 after its lead byte, so only "a" is kept.
    QCOMPARE(gbkPrefix("a" + zhong, 2), QByteArray("a"));
    // A lead byte before ASCII is one byte of its own: the ASCII behind it fits.
    QCOMPARE(gbkPrefix("\xb5<" + zhong, 3), QByteArray("\xb5<"));
    // 0x80 is a character one byte long, so it is kept and the two-byte 中 after it is left out.
    QCOMPARE(gbkPrefix("\x80" + zhong, 2), QByteArray("\x80"));
}

QTEST_GUILESS_MAIN(TestGbk)
#include "test_gbk.moc"
