/*
 * Compares JsonString's own JSON string escaping with Qt's JSON writer for the same text, byte for
 * byte. qtJson wraps the text in a one-element array, writes it compactly and strips the brackets,
 * leaving the quoted string exactly as Qt writes it. The GBK rows hold appendGbk to Qt's output
 * for gbkToUnicode of the same bytes.
 */
#include "core/Gbk.h"
#include "export/JsonString.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// JSON strings written without Qt's JSON writer, byte for byte as it writes them: the JSON Lines
// export's values stay what they were when each was a QJsonDocument of its own.
class TestJsonString : public QObject
{
    Q_OBJECT

private slots:
    void textIsWrittenAsQtWritesIt_data();
    void textIsWrittenAsQtWritesIt();
    void gbkCellsAreWrittenAsQtWritesTheirText_data();
    void gbkCellsAreWrittenAsQtWritesTheirText();
};

namespace {

QByteArray qtJson(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Drops the leading [ and trailing ]: ["a"] becomes "a", quotes included.
    return array.sliced(1, array.size() - 2);
}

// Builds text from raw UTF-16 units, so unpaired surrogate halves can be fed in.
QString units(std::initializer_list<char16_t> list)
{
    QString text;
    for (const char16_t unit : list)
        text.append(QChar(unit));
    return text;
}

} // namespace

void TestJsonString::textIsWrittenAsQtWritesIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("the empty text") << QString();
    QTest::newRow("quotes, backslashes and a slash") << QStringLiteral("a \"b\" \\c\\ </d>");
    QTest::newRow("every control character and DEL") << [] {
        QString text;
        // Runs from 0x00 through 0x20, so the space after the controls is covered too.
        for (char16_t c = 0; c <= 0x20; ++c)
            text.append(QChar(c));
        return text + QChar(0x7F);
    }();
    QTest::newRow("two- and three-byte characters at their bounds")
        << units({0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFE, 0xFFFF});
    QTest::newRow("a character beyond U+FFFF") << units({'a', 0xD83D, 0xDE00, 'b'});
    // Whatever Qt writes for an unpaired half becomes the expected bytes, at the end of the text
    // or before another unit.
    QTest::newRow("a first half alone at the end") << units({'a', 0xD83D});
    QTest::newRow("a first half before another character") << units({0xD83D, 'x', 0xDBFF, 0xDBFF, 0xDFFF});
    QTest::newRow("a second half alone") << units({0xDE00, 'x', 0xDC00});
    QTest::newRow("Chinese text and full-width signs") << QStringLiteral("￥1.00 小米手环 淘金币！");
}

void TestJsonString::textIsWrittenAsQtWritesIt()
{
    QFETCH(QString, text);
    // The prefix checks that append adds after existing bytes and leaves them unchanged.
    QByteArray written = "before,";
    JsonString::append(written, text);
    QCOMPARE(written, "before," + qtJson(text));
}

void TestJsonString::gbkCellsAreWrittenAsQtWritesTheirText_data()
{
    QTest::addColumn<QByteArray>("gbk");
    QTest::newRow("plain ASCII with controls") << QByteArray("http://x/?a=\"1\"&b=\\\t\x01\x7F");
    QTest::newRow("Chinese text") << utf8ToGbk("纯棉圆领短袖T恤 男款");
    // Bytes with no GBK character are compared through whatever gbkToUnicode makes of them, so
    // appendGbk must decode them the same way.
    QTest::newRow("bytes GBK has no character for") << QByteArray("a\x80\xFF\x81 b\xA3");
}

void TestJsonString::gbkCellsAreWrittenAsQtWritesTheirText()
{
    QFETCH(QByteArray, gbk);
    QByteArray written;
    JsonString::appendGbk(written, gbk);
    QCOMPARE(written, qtJson(gbkToUnicode(gbk)));
}

QTEST_GUILESS_MAIN(TestJsonString)
#include "test_jsonstring.moc"
