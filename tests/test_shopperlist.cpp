/*
 * Checks ShopperList, a list of offers keyed by address, each carrying a chosen flag and a watched
 * flag, through its setters, its serialize and parse pair, and its file reading. Setters refuse
 * what can't be written and read back, cut texts to MaxTextBytes and cap the list at MaxEntries.
 * parse refuses malformed, oversized or duplicated input as a whole, and read refuses a file by
 * its size before reading it. Bytes that are no GBK character are kept as 0xFF and written as
 * U+FFFD, and assign drops entries whose start has passed by more than KeptAfterStart. defaultPath
 * follows XDG_DATA_HOME only when it is absolute.
 */
#include "ShopperListFixtures.h"
#include "core/Gbk.h"
#include "shopperlist/ShopperList.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Entry = ShopperList::Entry;

class TestShopperList : public QObject
{
    Q_OBJECT

private slots:
    void aListReadsBackAsItWasWritten();
    void aFileThatIsNoListIsRefused_data();
    void aFileThatIsNoListIsRefused();
    void aHugeFileIsRefusedUnread();
    void theListHoldsOnlyWhatItCanWriteAndReadBack();
    void textsWithBytesThatAreNoCharacterAreKeptAndReadBack_data();
    void textsWithBytesThatAreNoCharacterAreKeptAndReadBack();
    void charactersGbkLacksInANameReadAsReplacements();
    void anEntryGoesADayAfterItsStart();
    void aRelativeDataHomeIsIgnored_data();
    void aRelativeDataHomeIsIgnored();
    void settingAFlagTakesTheOfferAsItIsNow();
};

void TestShopperList::aListReadsBackAsItWasWritten()
{
    ShopperList list;
    const QByteArray longAddress =
        "http://item.example/" + QByteArray(ShopperList::MaxAddressBytes - 20, 'x');
    // Quotes and backslashes in the address and name must be escaped when written and restored
    // when read.
    QVERIFY(list.setChosen({GBK("http://item.example/1.htm?名=\"引号\"\\"), GBK("小米手环 \"新\"\\款"),
                            "10:00", "7", 1402020000},
                           true));
    // A negative start is accepted and must read back unchanged.
    QVERIFY(list.setWatched({longAddress, GBK("罗技鼠标"), GBK("上午十点"), "0", -5}, true));
    // Choosing an address that is already watched adds the flag to the same entry, so the list
    // still holds two entries.
    QVERIFY(list.setChosen({longAddress, "ignored", "ignored", "ignored", 0}, true));
    QVERIFY(list.setStock(longAddress, "3"));
    // setStock reports whether the stock changed, so repeating the same stock returns false.
    QVERIFY(!list.setStock(longAddress, "3"));

    const std::optional<std::vector<Entry>> read = ShopperList::parse(ShopperList::serialize(list.entries()));
    QVERIFY(read);
    QCOMPARE(read->size(), std::size_t(2));
    for (std::size_t i = 0; i < 2; ++i) {
        const Entry &written = list.entries()[i];
        const Entry &back = (*read)[i];
        QCOMPARE(back.address, written.address);
        QCOMPARE(back.name, written.name);
        QCOMPARE(back.time, written.time);
        QCOMPARE(back.stock, written.stock);
        QCOMPARE(back.start, written.start);
        QCOMPARE(back.chosen, written.chosen);
        QCOMPARE(back.watched, written.watched);
    }
    QCOMPARE((*read)[1].stock, QByteArray("3"));
    QVERIFY((*read)[1].chosen && (*read)[1].watched);
    // The largest list the program writes, of texts that grow most when written, is one it reads.
    ShopperList full;
    for (int i = 0; i < ShopperList::MaxEntries; ++i) {
        const QByteArray address =
            "http://a/" + QByteArray::number(i).rightJustified(ShopperList::MaxAddressBytes - 9, '"');
        QVERIFY(full.setWatched({address, QByteArray(ShopperList::MaxTextBytes, '"'),
                                 QByteArray(ShopperList::MaxTextBytes, '\\'),
                                 GBK("库").repeated(ShopperList::MaxTextBytes / 2), 0},
                                true));
    }
    const QByteArray largest = ShopperList::serialize(full.entries());
    // MaxFileBytes, which read enforces, must hold this worst case.
    QVERIFY(largest.size() <= ShopperList::MaxFileBytes);
    QVERIFY(ShopperList::parse(largest));
}

void TestShopperList::aFileThatIsNoListIsRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("an empty file") << QByteArray();
    // chopped(3) drops the closing bytes, so the JSON never ends.
    QTest::newRow("JSON cut short") << listOf(offer("http://a/")).chopped(3);
    QTest::newRow("bytes that are no UTF-8") << listOf(offer("http://a/\xff\xfe"));
    QTest::newRow("a list without a version") << QByteArray(R"({"offers": []})");
    QTest::newRow("a list of a later version") << QByteArray(R"({"version": 2, "offers": []})");
    // A version that no integer can hold must be refused rather than converted.
    QTest::newRow("a version too large for any number") << QByteArray(R"({"version": 3e27, "offers": []})");
    QTest::newRow("an array instead of an object") << QByteArray("[]");
    QTest::newRow("a million entries") << manyEmptyOffers(1000000);
    QTest::newRow("one entry more than the list holds") << manyEmptyOffers(ShopperList::MaxEntries + 1);
    QTest::newRow("an address of a megabyte") << listOf(offer("http://a/" + QByteArray(1 << 20, 'x')));
    // Appends a stock text of three-byte UTF-8 characters totalling MaxFileBytes - 200 bytes. The
    // file stays near the file bound, while the text is far beyond MaxTextBytes.
    QTest::newRow("a name that fills the whole bound") << listOf(offer(
        "http://a/", R"(, "stock": ")" +
                         QByteArray("\xe5\xba\x93").repeated((ShopperList::MaxFileBytes - 200) / 3) + '"'));
    // The C++ "\\n" is the JSON escape, so the parsed address would hold a real line break.
    QTest::newRow("an address with a line break") << listOf(offer("http://a/\\nb"));
    QTest::newRow("an entry without an address") << listOf(R"({"start": 0})");
    QTest::newRow("a start that is no number")
        << listOf(offer("http://a/").replace("1402020000", "\"soon\""));
    QTest::newRow("a start beyond any clock") << listOf(offer("http://a/").replace("1402020000", "1e300"));
    QTest::newRow("a flag that is no boolean") << listOf(offer("http://a/", R"(, "watch": "yes")"));
    // A repeated address refuses the whole file rather than merging the two entries.
    QTest::newRow("one address twice") << listOf(offer("http://a/") + "," + offer("http://a/"));
    // A hundred thousand opening brackets, never closed.
    QTest::newRow("arrays nested a hundred thousand deep") << QByteArray(100000, '[');
}

void TestShopperList::aFileThatIsNoListIsRefused()
{
    QFETCH(QByteArray, content);
    // Every such input gives an empty optional, so no part of a bad file is kept.
    QVERIFY(!ShopperList::parse(content));
}

void TestShopperList::aHugeFileIsRefusedUnread()
{
    Folder folder;
    QFile file(folder.path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // resize extends the file without writing data, and read must refuse it by its size.
    QVERIFY(file.resize(100 << 20)); // 100 MB, sparse
    file.close();
    ShopperList::Problem problem;
    // The Problem out-parameter says why read failed.
    QVERIFY(!ShopperList::read(folder.path(), &problem));
    QCOMPARE(problem.kind, ShopperList::Problem::TooLarge);
    // A missing file is an empty list.
    QVERIFY(ShopperList::read(folder.path("none.json"))->empty());
}

void TestShopperList::theListHoldsOnlyWhatItCanWriteAndReadBack()
{
    ShopperList list;
    // Each refused call leaves the list unchanged: an address one byte over the limit, one
    // containing a tab, and one ending in a lone GBK lead byte.
    QVERIFY(!list.setChosen({QByteArray(ShopperList::MaxAddressBytes + 1, 'x')}, true));
    QVERIFY(!list.setChosen({"http://a/\tb"}, true));
    QVERIFY(!list.setChosen({QByteArray("http://a/\x81")}, true)); // half a GBK character
    QVERIFY(list.entries().empty());
    // Texts are cut rather than refused, so the 1001-byte name is shortened to MaxTextBytes.
    QVERIFY(list.setChosen({"http://a/", QByteArray(1000, 'n') + "\n", "10:00"}, true));
    QCOMPARE(list.entries()[0].name.size(), ShopperList::MaxTextBytes);
    // Clearing the last flag removes the entry; clearing one of two keeps it.
    QVERIFY(list.setWatched({"http://a/"}, true));
    QVERIFY(list.setChosen({"http://a/"}, false));
    QCOMPARE(list.watchedAddresses(), QSet<QByteArray>{"http://a/"});
    QVERIFY(list.chosenAddresses().isEmpty());
    QVERIFY(list.setWatched({"http://a/"}, false));
    QVERIFY(list.entries().empty());
    // Fills the list to MaxEntries with distinct addresses. After that, a new address is refused,
    // but an address already in the list still takes a flag.
    for (int i = 0; i < ShopperList::MaxEntries; ++i)
        QVERIFY(list.setChosen({"http://a/" + QByteArray::number(i)}, true));
    QVERIFY(!list.setChosen({"http://one-too-many/"}, true));
    QVERIFY(list.setWatched({"http://a/0"}, true)); // an entry already there takes another flag
}

void TestShopperList::textsWithBytesThatAreNoCharacterAreKeptAndReadBack_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("read");

    const QString r(QChar::ReplacementCharacter);
    QTest::newRow("a name cut after a lead byte") << GBK("商品名称") + "\xB5"
                                                  << "商品名称" + r;
    QTest::newRow("an unassigned byte 0x80") << QByteArray("abc\x80") << "abc" + r;
    QTest::newRow("an unassigned byte 0xFF") << QByteArray("abc\xFF") << "abc" + r;
    // The 0xA1 byte pairs with the first byte of the next character and decodes as some other
    // character. That leaves the final byte alone, and it reads as U+FFFD.
    QTest::newRow("a lead byte before a character") << GBK("前") + "\xA1" + GBK("后") << "前『" + r;
    QTest::newRow("a lone lead byte") << QByteArray("\x81") << r;
    QTest::newRow("a lead byte before ASCII") << GBK("保温杯") + "\xB5 1L"
                                              << "保温杯" + r + " 1L";
}

// The list keeps each byte that is no character as the 0xFF its file's U+FFFD reads back as: what
// it holds is what it writes, and what it writes it reads.
void TestShopperList::textsWithBytesThatAreNoCharacterAreKeptAndReadBack()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, read);

    ShopperList list;
    // The same text goes into name, time, stock and price, so every text field is checked.
    QVERIFY(list.setChosen({"http://a/1.htm", name, name, name, 5, false, false, name}, true));
    const Entry &kept = list.entries().front();
    QCOMPARE(gbkToUnicode(kept.name), read);
    // The kept text has the input's length, so each stray byte was replaced one for one, neither
    // dropped nor expanded.
    QCOMPARE(kept.name.size(), name.size());
    const QByteArray file = ShopperList::serialize(list.entries());
    // The file is UTF-8, with each stray byte written as U+FFFD.
    QVERIFY(QString::fromUtf8(file).contains(read));
    const std::optional<std::vector<Entry>> back = ShopperList::parse(file);
    QVERIFY(back);
    for (const QByteArray &text :
         {back->front().name, back->front().time, back->front().stock, back->front().price})
        QCOMPARE(text, kept.name);
    // Writing the read list again gives the same bytes, so a second round trip changes nothing.
    QCOMPARE(ShopperList::serialize(*back), file);
}

// A list written before names were read this way may hold other characters GBK lacks; the list
// is kept, and they read as U+FFFD. An address has to name the table's bytes.
void TestShopperList::charactersGbkLacksInANameReadAsReplacements()
{
    const auto back = ShopperList::parse(listOf(offer("http://a/", R"(, "stock": "\u20ac 😀")")));
    QVERIFY(back);
    QCOMPARE(back->front().stock, QByteArray("\xFF \xFF"));
    // The same kind of character in an address refuses the whole file.
    QVERIFY(!ShopperList::parse(listOf(offer("http://a/😀"))));
    // U+FFFD itself is accepted in an address and reads back as 0xFF.
    QCOMPARE(ShopperList::parse(listOf(offer("http://a/\uFFFD")))->front().address,
             QByteArray("http://a/\xFF"));
}

void TestShopperList::aRelativeDataHomeIsIgnored_data()
{
    QTest::addColumn<QByteArray>("dataHome");
    QTest::addColumn<QString>("path"); // below HOME

    // An absolute XDG_DATA_HOME is used directly, with the list's folder and file below it.
    QTest::newRow("an absolute folder is the list's") << QByteArray("/srv/data") << QString();
    QTest::newRow("a relative folder is ignored") << QByteArray("data") << ".local/share/tessarine/list.json";
    QTest::newRow("a folder relative to the current one is ignored")
        << QByteArray("./data") << ".local/share/tessarine/list.json";
    QTest::newRow("an empty one is as none") << QByteArray("") << ".local/share/tessarine/list.json";
}

void TestShopperList::aRelativeDataHomeIsIgnored()
{
    QFETCH(QByteArray, dataHome);
    QFETCH(QString, path);

    // HOME and XDG_DATA_HOME are changed only around defaultPath and restored, or unset if they
    // were unset, before any QCOMPARE can return early. A failing row therefore leaves the
    // environment as it was.
    const QByteArray home = qgetenv("HOME");
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("HOME", "/home/shopper");
    qputenv("XDG_DATA_HOME", dataHome);
    const QString listPath = ShopperList::defaultPath();
    qputenv("HOME", home);
    if (wasSet)
        qputenv("XDG_DATA_HOME", before);
    else
        qunsetenv("XDG_DATA_HOME");
    QCOMPARE(listPath,
             path.isEmpty() ? QStringLiteral("/srv/data/tessarine/list.json") : "/home/shopper/" + path);
}

void TestShopperList::anEntryGoesADayAfterItsStart()
{
    const qint64 now = 1402020000;
    ShopperList list;
    // assign drops entries against the given now: one exactly KeptAfterStart past its start is
    // kept, and one a second older is dropped, whichever flag it carries.
    list.assign({{"http://kept/", {}, {}, {}, now - ShopperList::KeptAfterStart, true},
                 {"http://gone/", {}, {}, {}, now - ShopperList::KeptAfterStart - 1, false, true},
                 {"http://later/", {}, {}, {}, now + 3600, true}},
                now);
    QCOMPARE(list.entries().size(), std::size_t(2));
    QVERIFY(list.find("http://kept/") && list.find("http://later/") && !list.find("http://gone/"));
}

// An offer chosen earlier and watched now: the watch starts from the stock the table shows now,
// which is also what the file keeps; clearing a flag changes nothing else.
void TestShopperList::settingAFlagTakesTheOfferAsItIsNow()
{
    ShopperList list;
    QVERIFY(list.setChosen({"http://a/", "old name", "10:00", "0", 5}, true));
    QVERIFY(list.setWatched({"http://a/", "new name", "10:30", "12", 7}, true));
    const ShopperList::Entry *entry = list.find("http://a/");
    QVERIFY(entry);
    QCOMPARE(entry->stock, QByteArray("12"));
    QCOMPARE(entry->name, QByteArray("new name"));
    QCOMPARE(entry->time, QByteArray("10:30"));
    QCOMPARE(entry->start, 7);
    QVERIFY(entry->chosen && entry->watched);

    // Clearing chosen ignores the fields passed with it, so stock and name stay as setting the
    // watch left them.
    QVERIFY(list.setChosen({"http://a/", "other", "11:00", "3", 9}, false));
    entry = list.find("http://a/");
    QCOMPARE(entry->stock, QByteArray("12"));
    QCOMPARE(entry->name, QByteArray("new name"));
    QVERIFY(!entry->chosen && entry->watched);
}

QTEST_GUILESS_MAIN(TestShopperList)
#include "test_shopperlist.moc"
