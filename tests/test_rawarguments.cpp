#include "cli/RawArguments.h"

#include <QRandomGenerator>
#include <QTest>

// Command-line arguments as text that gives back every byte: file names in GBK, addresses with
// any bytes, mixed with UTF-8 text that the parser compares with its choices.
class TestRawArguments : public QObject
{
    Q_OBJECT

private slots:
    void bytesComeBackAsTyped_data();
    void bytesComeBackAsTyped();
    void anyBytesComeBack();
};

void TestRawArguments::bytesComeBackAsTyped_data()
{
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<QString>("text"); // what a UTF-8 reading gives where there is one; "" to skip

    QTest::newRow("UTF-8 text reads as its characters") << QByteArray("天猫 ￥1.00") << "天猫 ￥1.00";
    QTest::newRow("a character beyond U+FFFF whose second half looks like a kept byte")
        << QByteArray("\xF0\x90\x82\x80") << QString::fromUtf8("\xF0\x90\x82\x80");
    QTest::newRow("a GBK file name") << QByteArray("\xB2\xE2\xCA\xD4.txt") << "";
    QTest::newRow("the bytes FF FE") << QByteArray("http://x/\xFF\xFE") << "";
    QTest::newRow("an overlong slash") << QByteArray("a\xC0\xAF"
                                                     "b")
                                       << "";
    QTest::newRow("an encoded surrogate") << QByteArray("\xED\xA0\x80") << "";
    QTest::newRow("a character cut short at the end") << QByteArray("x\xE5\xA4") << "";
    QTest::newRow("a lead byte followed by ASCII") << QByteArray("\xE5"
                                                                 "abc")
                                                   << "";
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << "";
}

void TestRawArguments::bytesComeBackAsTyped()
{
    QFETCH(QByteArray, argument);
    QFETCH(QString, text);

    const QString read = RawArguments::text(argument);
    QCOMPARE(RawArguments::bytes(read), argument);
    if (!text.isEmpty())
        QCOMPARE(read, text);
    else
        QVERIFY(!read.contains(QChar::ReplacementCharacter));
}

void TestRawArguments::anyBytesComeBack()
{
    QRandomGenerator random(20140606);
    for (int round = 0; round < 20000; ++round) {
        QByteArray argument(random.bounded(1, 12), Qt::Uninitialized);
        for (char &byte : argument) // mostly high bytes, where UTF-8 can go wrong
            byte = char(random.bounded(2) ? random.bounded(0x80, 0x100) : random.bounded(0x20, 0x80));
        QCOMPARE(RawArguments::bytes(RawArguments::text(argument)), argument);
    }
}

QTEST_GUILESS_MAIN(TestRawArguments)
#include "test_rawarguments.moc"
