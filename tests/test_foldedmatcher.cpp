#include "core/FoldedMatcher.h"
#include "core/Gbk.h"

#include <QTest>

// What the find bar counts as a name holding a text: GBK bytes, folded as a shopper reads them.
class TestFoldedMatcher : public QObject
{
    Q_OBJECT

private slots:
    void aNameHoldsTheTextAsAShopperReadsIt_data()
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
    }
    void aNameHoldsTheTextAsAShopperReadsIt()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, sought);
        QFETCH(bool, holds);
        QCOMPARE(FoldedMatcher(sought).matches(name), holds);
    }

    void aBrokenLastByteIsKeptAsItIs()
    {
        const QByteArray cut = utf8ToGbk("耳机").left(3);
        QCOMPARE(FoldedMatcher::fold(cut), cut);
        QVERIFY(FoldedMatcher(utf8ToGbk("耳")).matches(cut));
    }

    // A name cut by bytes: a lead byte without its trail is a byte of its own, as the grid shows it.
    void aByteThatIsNoCharacterHidesNothingBehindIt()
    {
        QVERIFY(FoldedMatcher("1l").matches(utf8ToGbk("保温杯") + "\xB5 1L"));
        QVERIFY(FoldedMatcher(" 1").matches("\x80 1"));
        QVERIFY(!FoldedMatcher(utf8ToGbk("后")).matches(utf8ToGbk("前") + "\xA1" + utf8ToGbk("后")));
    }
};

QTEST_MAIN(TestFoldedMatcher)
#include "test_foldedmatcher.moc"
