/*
 * Table-driven checks of the byte-string helpers, which read text as GBK, so that a lead byte and
 * the byte after it can form one character. Each `_data` slot adds named rows, and QTest runs the
 * slot of the same name once per row, where `QFETCH` takes that row's columns and `QCOMPARE`
 * checks the helper's result. Positions are 1-based, and -1 means no match. Many rows place a lead
 * byte before a byte that cannot complete a character, or a searched-for byte inside a character,
 * to fix when stepping goes by character and when by single byte.
 */
#include "core/Gbk.h"
#include "core/PageFetcher.h"
#include "core/Text.h"

#include <QTest>

class TestText : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a text, a sought text, a 1-based start, a case flag and the expected 1-based
    // position or -1.
    void findTextStepsOverDoubleByteCharacters_data();
    void findTextStepsOverDoubleByteCharacters();
    void extractBetween_data();
    void extractBetween();
    void splitText_data();
    void splitText();
    void replaceText_data();
    void replaceText();
    void toNumber_data();
    void toNumber();
    void numberToText_data();
    void numberToText();
    void blanks_data();
    void blanks();
    void midText_data();
    void midText();
    void cleanJsonUrlDropsQuotesAndEscapedSlashes();
    void decodeCharacterReferences_data();
    void decodeCharacterReferences();
    void bytesToTextStopsAtTheFirstZeroByte();
};

void TestText::findTextStepsOverDoubleByteCharacters_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("sought");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<int>("expected");

    const QByteArray zhong = GBK("中"); // D6 D0
    // Bytes are a(1) b(2) D6(3) D0(4) b(5); from 3 the pair 3–4 is stepped over as one character,
    // so the match is at 5.
    QTest::newRow("a match after a double-byte character is found behind it")
        << QByteArray("ab" + zhong + "b") << QByteArray("b") << 3 << false << 5;
    // GBK 丁 is 0xB6 0xA1; searching for A1 must not match its trail byte.
    QTest::newRow("a trail byte is never the start of a match")
        << GBK("丁") + QByteArray("x") << QByteArray("\xA1x") << 1 << false << -1;
    // Bytes B6(1) 41(2) 'A'(3): the 0x41 at 2 completes the character begun at 1 and cannot start
    // a match, so the 'A' at 3 is found.
    QTest::newRow("a candidate inside a character is skipped for a later real one")
        << QByteArray("\xB6\x41"
                      "A")
        << QByteArray("A") << 1 << false << 3;
    // The lead byte at 3 has no byte behind it, so the search fails although the sought byte is
    // there.
    QTest::newRow("a lead byte at the very end ends the stepping")
        << QByteArray("ab\xB6") << QByteArray("\xB6") << 1 << false << -1;
    // 0xB5 sits at 4, and '<' cannot complete a character, so 0xB5 steps as one byte and "</a>" is
    // found at 5.
    QTest::newRow("a lead byte before ASCII is a byte of its own, and the ASCII is found")
        << QByteArray("abc\xB5</a>") << QByteArray("</a>") << 1 << false << 5;
    QTest::newRow("a lead byte before ASCII steps alone also when case is ignored")
        << QByteArray("\xB5<A") << QByteArray("<a") << 1 << true << 2;
    // Bytes 80(1) <(2) FF(3) <(4): from 3, 0xFF steps alone and the '<' at 4 matches.
    QTest::newRow("0x80 and 0xFF are bytes of their own")
        << QByteArray("\x80<\xFF<") << QByteArray("<") << 3 << false << 4;
    QTest::newRow("letters match in either case when asked")
        << QByteArray("xDATA-url") << QByteArray("data-URL") << 1 << true << 2;
    // Bytes B6(1) 5C(2) /(3) \(4) /(5): the backslash at 2 belongs to the character at 1, so the
    // first real backslash-slash is at 4.
    QTest::newRow("a text without letters steps over characters also when case is ignored")
        << QByteArray("\xB6\x5C/\\/") << QByteArray("\\/") << 1 << true << 4;
    // Case folding reaches the second byte of a character: 0xB6 followed by 'a' matches 0xB6
    // followed by 'A' at 2.
    QTest::newRow("a letter in a trail byte matches in either case when asked") << QByteArray("x\xB6"
                                                                                              "a")
                                                                                << QByteArray("\xB6"
                                                                                              "A")
                                                                                << 1 << true << 2;
    QTest::newRow("letters must match exactly by default")
        << QByteArray("xDATA-url") << QByteArray("data-url") << 1 << false << -1;
    // A start of -5 is raised to 1, so the 'a' at 1 is found.
    QTest::newRow("a start below 1 counts as 1") << QByteArray("abc") << QByteArray("a") << -5 << false << 1;
    QTest::newRow("a start beyond the end fails") << QByteArray("abc") << QByteArray("c") << 4 << false << -1;
    QTest::newRow("an empty sought text gives 1") << QByteArray("abc") << QByteArray() << 2 << false << 1;
    QTest::newRow("an empty sought text in an empty text fails")
        << QByteArray() << QByteArray() << 1 << false << -1;
}

void TestText::findTextStepsOverDoubleByteCharacters()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, sought);
    QFETCH(int, start);
    QFETCH(bool, ignoreCase);
    QFETCH(int, expected);
    QCOMPARE(findText(text, sought, start, ignoreCase), expected);
}

// Rows give a text, a start marker, an end marker and the expected text between them.
void TestText::extractBetween_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("the text between the markers")
        << QByteArray("aXbYc") << QByteArray("X") << QByteArray("Y") << QByteArray("b");
    QTest::newRow("a missing end marker gives nothing")
        << QByteArray("aXbc") << QByteArray("X") << QByteArray("Y") << QByteArray();
    QTest::newRow("markers match in any case")
        << QByteArray("aXbYc") << QByteArray("x") << QByteArray("y") << QByteArray("b");
    QTest::newRow("an end marker right behind the start gives nothing")
        << QByteArray("aXYc") << QByteArray("X") << QByteArray("Y") << QByteArray();
    QTest::newRow("the first start marker and the next end marker count")
        << QByteArray("X1YX2Y") << QByteArray("X") << QByteArray("Y") << QByteArray("1");
    // The 'Y' at 1 comes before the start marker and is ignored; the end is sought from behind the
    // 'X' at 3, giving "b".
    QTest::newRow("the end marker is sought only behind the start marker")
        << QByteArray("YaXbY") << QByteArray("X") << QByteArray("Y") << QByteArray("b");
    // With the placeholder read as a double quote, the markers become `href="` and `">`, which
    // enclose "u".
    QTest::newRow("the quote placeholder stands for a double quote")
        << QByteArray("<a href=\"u\">") << GBK("href=#引号") << GBK("#引号>") << QByteArray("u");
    const QByteArray opening("target=\"_blank\">");
    // Names with stray high bytes, including a lead byte at the very end and a lone 0x81, must
    // come back byte for byte, so no byte may be dropped or replaced.
    for (const QByteArray &name : {GBK("商品名称") + "\xB5", QByteArray("abc\x80"), QByteArray("abc\xFF"),
                                   GBK("前") + "\xA1" + GBK("后"), QByteArray("\x81")}) {
        // `toHex(' ')` puts each name's bytes into the row title, which keeps the titles distinct.
        QTest::addRow("a name cut by bytes keeps them: %s", name.toHex(' ').constData())
            << opening + name + "</a>" << opening << QByteArray("</a>") << name;
    }
}

void TestText::extractBetween()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, end);
    QFETCH(QByteArray, expected);
    // The qualifier is needed because the slot of the same name hides the free function inside the
    // class; the other slots below qualify theirs for the same reason.
    QCOMPARE(::extractBetween(text, start, end), expected);
}

// Rows give a text, a separator and the expected pieces.
void TestText::splitText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QList<QByteArray>>("expected");

    QTest::newRow("empty pieces between separators stay, a last empty piece does not")
        << QByteArray("a\r\n\r\nb\r\n") << QByteArray("\r\n") << QList<QByteArray>{"a", "", "b"};
    QTest::newRow("a separator alone gives one empty piece")
        << QByteArray("\r\n") << QByteArray("\r\n") << QList<QByteArray>{""};
    QTest::newRow("an empty text gives no piece")
        << QByteArray() << QByteArray("\r\n") << QList<QByteArray>{};
    QTest::newRow("lines ended by LF alone stay one piece")
        << QByteArray("a\nb\n") << QByteArray("\r\n") << QList<QByteArray>{"a\nb\n"};
    QTest::newRow("an empty separator gives the whole text")
        << QByteArray("ab") << QByteArray() << QList<QByteArray>{"ab"};
    // 0xB6 and '|' form one character, so only the second '|' splits, giving "\xB6|x" and "y".
    QTest::newRow("a separator byte inside a double-byte character does not split")
        << QByteArray("\xB6|x|y") << QByteArray("|") << QList<QByteArray>{"\xB6|x", "y"};
}

void TestText::splitText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, separator);
    QFETCH(QList<QByteArray>, expected);
    QCOMPARE(::splitText(text, separator), expected);
}

// Rows give a text, the text to replace, its replacement, a case flag and the expected result.
void TestText::replaceText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("oldText");
    QTest::addColumn<QByteArray>("newText");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("every occurrence is replaced") << QByteArray("a&amp;b&amp;c") << QByteArray("&amp;")
                                                  << QByteArray("&") << false << QByteArray("a&b&c");
    QTest::newRow("without case sensitivity capitals match too")
        << QByteArray("a&AMP;b") << QByteArray("&amp;") << QByteArray("&") << false << QByteArray("a&b");
    QTest::newRow("with case sensitivity capitals stay")
        << QByteArray("a&AMP;b") << QByteArray("&amp;") << QByteArray("&") << true << QByteArray("a&AMP;b");
    // Scanning resumes behind each inserted text, so "aa" with each 'a' doubled gives "aaaa", not
    // an endless growth.
    QTest::newRow("inserted text is not searched again")
        << QByteArray("aa") << QByteArray("a") << QByteArray("aa") << true << QByteArray("aaaa");
    // The first match covers bytes 1–2 and scanning resumes at 3, where one 'a' is left, giving
    // "ba".
    QTest::newRow("replacements never overlap")
        << QByteArray("aaa") << QByteArray("aa") << QByteArray("b") << true << QByteArray("ba");
    QTest::newRow("an empty old text changes nothing")
        << QByteArray("abc") << QByteArray() << QByteArray("x") << true << QByteArray("abc");
}

void TestText::replaceText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, oldText);
    QFETCH(QByteArray, newText);
    QFETCH(bool, caseSensitive);
    QFETCH(QByteArray, expected);
    QCOMPARE(::replaceText(text, oldText, newText, caseSensitive), expected);
}

// Rows give a text and the number read from its start; reading stops at the first byte that cannot
// continue the number.
void TestText::toNumber_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("a plain number") << QByteArray("5") << 5.0;
    QTest::newRow("the empty text is 0") << QByteArray() << 0.0;
    QTest::newRow("letters are 0") << QByteArray("abc") << 0.0;
    QTest::newRow("trailing text is ignored") << GBK("12件") << 12.0;
    QTest::newRow("full-width digits count") << GBK("１２") << 12.0;
    // The full-width blank is skipped, and the full-width minus, digits and point read as -1.5.
    QTest::newRow("a full-width minus, point and blank count") << GBK("　－１．５") << -1.5;
    // After the tab and the '+', 3.25e2 is read as 3.25 × 100 = 325, and the 'x' ends the number.
    QTest::newRow("leading white space and a sign") << QByteArray(" \t+3.25e2x") << 325.0;
    // The 'e' has no digits behind it, so it is left unread and 7 stays.
    QTest::newRow("an exponent without digits is not read") << QByteArray("7e") << 7.0;
    QTest::newRow("a negative count") << QByteArray("-1") << -1.0;
    // "0" is read, and the 'x' stops the number, so the result is 0, not 26.
    QTest::newRow("hexadecimal is not read") << QByteArray("0x1A") << 0.0;
}

void TestText::toNumber()
{
    QFETCH(QByteArray, text);
    QFETCH(double, expected);
    QCOMPARE(::toNumber(text), expected);
}

// The expected texts agree with C's %.13g formatting: at most 13 significant digits, with exponent
// form once the exponent reaches 13 or falls below -4.
void TestText::numberToText_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("whole numbers show no point") << 25.0 << QByteArray("25");
    QTest::newRow("zero") << 0.0 << QByteArray("0");
    QTest::newRow("thirteen significant digits") << 1.0 / 3 << QByteArray("0.3333333333333");
    QTest::newRow("large numbers switch to exponent form") << 1e13 << QByteArray("1e+13");
    // 999999999999 has exponent 11, below 13, so it stays plain, while 1e13 has exponent 13 and
    // switches.
    QTest::newRow("twelve digits stay plain") << 999999999999.0 << QByteArray("999999999999");
    QTest::newRow("tiny numbers switch to exponent form") << 0.00001 << QByteArray("1e-05");
}

void TestText::numberToText()
{
    QFETCH(double, number);
    QFETCH(QByteArray, expected);
    QCOMPARE(::numberToText(number), expected);
}

// Each row gives one input and the results of both `removeBlanks` and `trimText`, which differ
// only on the full-width blank.
void TestText::blanks_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("removed");
    QTest::addColumn<QByteArray>("trimmed");

    const QByteArray wide = GBK("　");
    QTest::newRow("blanks on both sides go in both")
        << QByteArray("  a b  ") << QByteArray("a b") << QByteArray("a b");
    // A tab counts as a blank for neither function.
    QTest::newRow("a leading tab stays in both")
        << QByteArray("\ta") << QByteArray("\ta") << QByteArray("\ta");
    QTest::newRow("a full-width blank goes only in trimText")
        << QByteArray(wide + "a" + wide) << QByteArray(wide + "a" + wide) << QByteArray("a");
    QTest::newRow("all blanks give the empty text") << QByteArray("   ") << QByteArray() << QByteArray();
}

void TestText::blanks()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, removed);
    QFETCH(QByteArray, trimmed);
    QCOMPARE(removeBlanks(text), removed);
    QCOMPARE(trimText(text), trimmed);
}

// `midText` is called on "abc" with a 1-based start and a count; a count beyond the end is cut at
// the end, so 2 and 10 give "bc".
void TestText::midText_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("cut short at the end") << 2 << 10 << QByteArray("bc");
    QTest::newRow("a start of 0 gives nothing") << 0 << 2 << QByteArray();
    QTest::newRow("a start beyond the end gives nothing") << 4 << 1 << QByteArray();
    QTest::newRow("a count of 0 gives nothing") << 1 << 0 << QByteArray();
}

void TestText::midText()
{
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QByteArray, expected);
    QCOMPARE(::midText("abc", start, count), expected);
}

void TestText::cleanJsonUrlDropsQuotesAndEscapedSlashes()
{
    // The argument is `"a\/b"` within quotes: both quotes go and the escaped slash becomes a plain
    // slash.
    QCOMPARE(cleanJsonUrl("\"a\\/b\""), QByteArray("a/b"));
}

// Rows give a text and its decoded form: only the five named references and numeric ones for
// characters that exist in GBK are replaced; anything else stays as written.
void TestText::decodeCharacterReferences_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("an ordinary name stays as it is") << GBK("羊毛围巾 灰色 M&G") << GBK("羊毛围巾 灰色 M&G");
    QTest::newRow("the five named references give their characters")
        << QByteArray("M&amp;G &lt;b&gt; &quot;x&quot; &apos;y&apos;") << QByteArray("M&G <b> \"x\" 'y'");
    // The `&amp;` becomes '&' and the result is not decoded again, so "&lt;" is left.
    QTest::newRow("decoding is one pass") << QByteArray("&amp;lt;") << QByteArray("&lt;");
    // Decimal, `&#x` and `&#X` forms all decode, and leading zeros are allowed, so `&#X41;` and
    // `&#0065;` both give 'A'.
    QTest::newRow("decimal and hexadecimal references of GBK characters give them")
        << QByteArray("&#26216;&#x5149;&#X41;&#0065;") << GBK("晨光AA");
    QTest::newRow("a reference to a character GBK lacks stays")
        << QByteArray("&#x1F600;") << QByteArray("&#x1F600;");
    QTest::newRow("references to no character stay")
        << QByteArray("&#0;&#xD800;&#99999999999999999999;&#x;&#;")
        << QByteArray("&#0;&#xD800;&#99999999999999999999;&#x;&#;");
    // Code points below 32 stay as references, while `&#32;` decodes to a space.
    QTest::newRow("references to control characters stay, so a name keeps to one line")
        << QByteArray("a&#13;&#10;b&#9;c&#x1F;&#31;&#x0A;d&#32;")
        << QByteArray("a&#13;&#10;b&#9;c&#x1F;&#31;&#x0A;d ");
    QTest::newRow("other named references and capitals stay")
        << QByteArray("&nbsp;&copy;&AMP;&Amp;") << QByteArray("&nbsp;&copy;&AMP;&Amp;");
    QTest::newRow("a reference without its semicolon stays")
        << QByteArray("&amp b &#65") << QByteArray("&amp b &#65");
    QTest::newRow("a bare ampersand stays, a reference at the end is decoded")
        << QByteArray("A & B&amp;") << QByteArray("A & B&");
    // The '&' behind 0x81 is not taken as the second byte of a character, so the reference behind
    // it still decodes.
    QTest::newRow("an ampersand behind a lone lead byte starts a reference")
        << QByteArray("\x81&amp;") << QByteArray("\x81&");
}

void TestText::decodeCharacterReferences()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(::decodeCharacterReferences(text), expected);
}

void TestText::bytesToTextStopsAtTheFirstZeroByte()
{
    // The length argument keeps the bytes past the zero in the input, so the cut at the zero byte
    // is what is checked.
    QCOMPARE(bytesToText(QByteArray("ab\0cd", 5)), QByteArray("ab"));
    QCOMPARE(bytesToText(QByteArray()), QByteArray());
    QCOMPARE(bytesToText("abc"), QByteArray("abc"));
}

// `QTEST_APPLESS_MAIN` creates no application object, so these helpers are called without one.
QTEST_APPLESS_MAIN(TestText)
#include "test_text.moc"
