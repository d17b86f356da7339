#include "core/FoldedNames.h"
#include "core/Gbk.h"

#include <QRandomGenerator>
#include <QTest>

// What the find bar counts as a name holding a text: GBK bytes, folded as a shopper reads them,
// found in many names at once or among the names an earlier search kept.
class TestFoldedNames : public QObject
{
    Q_OBJECT

private slots:
    void aNameHoldsTheTextAsAShopperReadsIt_data();
    void aNameHoldsTheTextAsAShopperReadsIt();
    void aBrokenLastByteIsKeptAsItIs();
    void aMatchNeverRunsFromOneNameIntoTheNext();
    void aByteThatIsNoCharacterHidesNothingBehindIt();
    void everySearchFindsWhatAWalkOverEachNameFinds();
};

namespace {

// A name holds a text where its folded bytes hold the folded text at a character, stepping over
// the characters one by one from the name's start.
bool walkFinds(const QByteArray &name, const QByteArray &sought)
{
    const QByteArray folded = FoldedNames::fold(name);
    const QByteArray text = FoldedNames::fold(sought);
    for (qsizetype at = 0; folded.size() - at >= text.size();
         at += gbkCharLength(folded.constData(), at, folded.size())) {
        if (folded.mid(at, text.size()) == text)
            return true;
    }
    return false;
}

FoldedNames namesOf(const QList<QByteArray> &names)
{
    FoldedNames folded;
    for (const QByteArray &name : names)
        folded.append(name);
    return folded;
}

// Bytes drawn from those that make GBK's hard cases: two-byte characters whose second byte is a
// Latin letter, full-width letters and digits, lead bytes alone, case.
QByteArray randomText(QRandomGenerator &random, int longest)
{
    static const QByteArray pieces[] = {
        "a",        "A",        "b",        "1",    " ",    "\xB0\x41", "\xB0\x61", "\xA3\xC1", "\xA3\xE1",
        "\xA3\xB1", "\xB6\xFA", "\xBB\xFA", "\x81", "\xFE", "\x80",     "\xFF",     "\x7F",     "\xB0\xFF"};
    QByteArray text;
    const int count = random.bounded(longest + 1);
    for (int i = 0; i < count; ++i)
        text += pieces[random.bounded(int(std::size(pieces)))];
    return text;
}

} // namespace

void TestFoldedNames::aNameHoldsTheTextAsAShopperReadsIt_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("sought");
    QTest::addColumn<bool>("holds");

    auto row = [](const char *what, const char *name, const char *sought, bool holds) {
        QTest::newRow(what) << utf8ToGbk(name) << utf8ToGbk(sought) << holds;
    };
    row("Chinese text is found inside a name", "蓝牙耳机 无线", "耳机", true);
    row("Latin letters match in either case", "Apple AirPods Pro", "airPODS", true);
    row("half-width text finds full-width letters and digits", "ＡＢ１ 全面屏手机", "ab1", true);
    row("full-width text finds half-width letters and digits", "ab1 数据线", "ＡＢ１", true);
    row("full-width letters match in either case", "ｉＰｈｏｎｅ 保护壳", "IPHONE", true);
    row("full-width digits are digits", "２０２４款 新品", "2024", true);
    row("full-width punctuation stays itself", "（赠品）纸巾", "(", false);
    row("a name without the text does not hold it", "机械键盘", "鼠标", false);
    row("a name shorter than the text does not hold it", "耳", "耳机", false);
    // 癆 is B0 41 and 癮 B0 61: their second bytes are "A" and "a".
    row("the second byte of a character never starts a match", "癮b", "ab", false);
    row("the second byte of a character is not folded", "癆", "癮", false);
    row("a character after a two-byte one is found", "癮ab", "AB", true);
    row("a second byte after a run of two-byte characters starts no match", "耳机癮b", "ab", false);
    row("every name holds the empty text", "耳机", "", true);
}

void TestFoldedNames::aNameHoldsTheTextAsAShopperReadsIt()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, sought);
    QFETCH(bool, holds);
    const FoldedNames names = namesOf({"", name});
    const QByteArray folded = FoldedNames::fold(sought);
    const std::vector<int> expected = holds ? std::vector<int>{1} : std::vector<int>{};
    QCOMPARE(names.holding(folded, {1}), expected);
    if (!sought.isEmpty())
        QCOMPARE(names.holding(folded), expected);
}

void TestFoldedNames::aBrokenLastByteIsKeptAsItIs()
{
    const QByteArray cut = utf8ToGbk("耳机").left(3);
    QCOMPARE(FoldedNames::fold(cut), cut);
    QCOMPARE(namesOf({cut}).holding(FoldedNames::fold(utf8ToGbk("耳"))), std::vector<int>{0});
    // Its lead byte stands alone: it starts a character, and the next name starts afresh.
    QCOMPARE(namesOf({"a\xB0", "\xB0\x41"}).holding("\xB0"), (std::vector<int>{0, 1}));
}

void TestFoldedNames::aMatchNeverRunsFromOneNameIntoTheNext()
{
    const FoldedNames names = namesOf({"ab", "cd", "", "abcd"});
    QCOMPARE(names.holding("bc"), std::vector<int>{3});
    QCOMPARE(names.holding("bc", {0, 1, 2, 3}), std::vector<int>{3});
    QCOMPARE(names.holding("d"), (std::vector<int>{1, 3}));
}

// A name cut by bytes: a lead byte without its trail is a byte of its own, as the grid shows it.
void TestFoldedNames::aByteThatIsNoCharacterHidesNothingBehindIt()
{
    const FoldedNames names =
        namesOf({utf8ToGbk("保温杯") + "\xB5 1L", "\x80 1", utf8ToGbk("前") + "\xA1" + utf8ToGbk("后")});
    QCOMPARE(names.holding("1l"), std::vector<int>{0});
    QCOMPARE(names.holding(" 1"), (std::vector<int>{0, 1}));
    QCOMPARE(names.holding(utf8ToGbk("后")), std::vector<int>{});
}

// Names and texts made of GBK's hard cases, searched across all names and among those a shorter
// text kept, as the find bar narrows its matches while a text is typed on.
void TestFoldedNames::everySearchFindsWhatAWalkOverEachNameFinds()
{
    QRandomGenerator random(20240613);
    for (int round = 0; round < 200; ++round) {
        QList<QByteArray> list;
        for (int i = 0; i < 40; ++i)
            list.append(randomText(random, 12));
        const FoldedNames names = namesOf(list);
        const QByteArray typed = randomText(random, 4);
        QByteArray keptText;
        std::vector<int> kept;
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            std::vector<int> expected;
            for (int name = 0; name < int(list.size()); ++name) {
                if (walkFinds(list[name], typed.left(length)))
                    expected.push_back(name);
            }
            const QByteArray sought = FoldedNames::fold(typed.left(length));
            QCOMPARE(names.holding(sought), expected);
            // As the find bar does: a text that goes on from the last is sought among its matches.
            const bool narrows = !keptText.isEmpty() && sought.startsWith(keptText);
            kept = narrows ? names.holding(sought, kept) : names.holding(sought);
            keptText = sought;
            QCOMPARE(kept, expected);
        }
    }
}

QTEST_MAIN(TestFoldedNames)
#include "test_foldednames.moc"
