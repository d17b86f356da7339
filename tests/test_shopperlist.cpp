#include "UnprivilegedUser.h"
#include "core/Gbk.h"
#include "shopperlist/ShopperList.h"
#include "shopperlist/ShopperListFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <mutex>
#include <utility>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

using Entry = ShopperList::Entry;

QByteArray listOf(const QByteArray &offers)
{
    return R"({"version": 1, "offers": [)" + offers + "]}";
}

QByteArray offer(const QByteArray &address, const QByteArray &more = {})
{
    return R"({"address": ")" + address +
           R"(", "name": "n", "time": "10:00", "start": 1402020000, "remind": true)" + more + "}";
}

QByteArray manyEmptyOffers(int count)
{
    QByteArray offers;
    offers.reserve(count * 3);
    for (int i = 0; i < count; ++i)
        offers += i ? ",{}" : "{}";
    return listOf(offers);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A folder an ordinary user may enter, with `list.json` in it.
struct Folder
{
    Folder()
    {
        QFile::setPermissions(top.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther);
    }
    QString path(const QString &name = QStringLiteral("list.json")) const { return top.filePath(name); }
    QTemporaryDir top;
};

} // namespace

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
    void anUnreadableFileIsMovedAsideAndNeverWrittenOver();
    void aFileThatCannotBeMovedAsideIsLeftAsItIs();
    void aFailedWriteKeepsTheEarlierFile();
    void theWriterLeavesTheLastListAskedFor();
    void eachKindOfListFileIsWrittenOnlyAsARegularFile_data();
    void eachKindOfListFileIsWrittenOnlyAsARegularFile();
    void aRefusedListIsWrittenAtTheNextChange();
    void aListEditedByHandIsKeptBesideIt();
};

enum class ListFileKind {
    None,         // no file yet
    Written,      // the file the writer wrote last
    Fifo,         // a FIFO no one reads
    LinkToDevice, // a link to a copy of /dev/null
    LinkOutside,  // a link to a file outside the list's folder
    LinkInside,   // a link to another file in the list's folder
    Folder,       // a folder where the file would go
};
Q_DECLARE_METATYPE(ListFileKind)
Q_DECLARE_METATYPE(FileError::Kind)

namespace {

// What a writer reports, kept until the test reads it.
struct Outcomes
{
    ShopperListWriter::Done done()
    {
        return [this](const ShopperListWriter::Outcome &outcome) {
            std::lock_guard lock(mutex);
            all.push_back(outcome);
        };
    }
    std::vector<ShopperListWriter::Outcome> taken()
    {
        std::lock_guard lock(mutex);
        return std::exchange(all, {});
    }
    std::mutex mutex;
    std::vector<ShopperListWriter::Outcome> all;
};

std::vector<Entry> oneOffer(const QByteArray &address = "http://a/")
{
    ShopperList list;
    list.setChosen({address, "n", "10:00", "1", 5}, true);
    return list.entries();
}

} // namespace

void TestShopperList::aListReadsBackAsItWasWritten()
{
    ShopperList list;
    const QByteArray longAddress =
        "http://item.example/" + QByteArray(ShopperList::MaxAddressBytes - 20, 'x');
    QVERIFY(list.setChosen({GBK("http://item.example/1.htm?名=\"引号\"\\"), GBK("小米手环 \"新\"\\款"),
                            "10:00", "7", 1402020000},
                           true));
    QVERIFY(list.setWatched({longAddress, GBK("罗技鼠标"), GBK("上午十点"), "0", -5}, true));
    QVERIFY(list.setChosen({longAddress, "ignored", "ignored", "ignored", 0}, true));
    QVERIFY(list.setStock(longAddress, "3"));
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
    QVERIFY(largest.size() <= ShopperList::MaxFileBytes);
    QVERIFY(ShopperList::parse(largest));
}

void TestShopperList::aFileThatIsNoListIsRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("an empty file") << QByteArray();
    QTest::newRow("JSON cut short") << listOf(offer("http://a/")).chopped(3);
    QTest::newRow("bytes that are no UTF-8") << listOf(offer("http://a/\xff\xfe"));
    QTest::newRow("a list without a version") << QByteArray(R"({"offers": []})");
    QTest::newRow("a list of a later version") << QByteArray(R"({"version": 2, "offers": []})");
    QTest::newRow("a version too large for any number") << QByteArray(R"({"version": 3e27, "offers": []})");
    QTest::newRow("an array instead of an object") << QByteArray("[]");
    QTest::newRow("a million entries") << manyEmptyOffers(1000000);
    QTest::newRow("one entry more than the list holds") << manyEmptyOffers(ShopperList::MaxEntries + 1);
    QTest::newRow("an address of a megabyte") << listOf(offer("http://a/" + QByteArray(1 << 20, 'x')));
    QTest::newRow("a name that fills the whole bound") << listOf(offer(
        "http://a/", R"(, "stock": ")" +
                         QByteArray("\xe5\xba\x93").repeated((ShopperList::MaxFileBytes - 200) / 3) + '"'));
    QTest::newRow("an address with a line break") << listOf(offer("http://a/\\nb"));
    QTest::newRow("an entry without an address") << listOf(R"({"start": 0})");
    QTest::newRow("a start that is no number")
        << listOf(offer("http://a/").replace("1402020000", "\"soon\""));
    QTest::newRow("a start beyond any clock") << listOf(offer("http://a/").replace("1402020000", "1e300"));
    QTest::newRow("a flag that is no boolean") << listOf(offer("http://a/", R"(, "watch": "yes")"));
    QTest::newRow("one address twice") << listOf(offer("http://a/") + "," + offer("http://a/"));
    QTest::newRow("arrays nested a hundred thousand deep") << QByteArray(100000, '[');
}

void TestShopperList::aFileThatIsNoListIsRefused()
{
    QFETCH(QByteArray, content);
    QVERIFY(!ShopperList::parse(content));
}

void TestShopperList::aHugeFileIsRefusedUnread()
{
    Folder folder;
    QFile file(folder.path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(100 << 20)); // 100 MB, sparse
    file.close();
    ShopperList::Problem problem;
    QVERIFY(!ShopperList::read(folder.path(), &problem));
    QCOMPARE(problem.kind, ShopperList::Problem::TooLarge);
    // A missing file is an empty list.
    QVERIFY(ShopperList::read(folder.path("none.json"))->empty());
}

void TestShopperList::theListHoldsOnlyWhatItCanWriteAndReadBack()
{
    ShopperList list;
    QVERIFY(!list.setChosen({QByteArray(ShopperList::MaxAddressBytes + 1, 'x')}, true));
    QVERIFY(!list.setChosen({"http://a/\tb"}, true));
    QVERIFY(!list.setChosen({QByteArray("http://a/\x81")}, true)); // half a GBK character
    QVERIFY(list.entries().empty());
    QVERIFY(list.setChosen({"http://a/", QByteArray(1000, 'n') + "\n", "10:00"}, true));
    QCOMPARE(list.entries()[0].name.size(), ShopperList::MaxTextBytes);
    // Clearing the last flag removes the entry; clearing one of two keeps it.
    QVERIFY(list.setWatched({"http://a/"}, true));
    QVERIFY(list.setChosen({"http://a/"}, false));
    QCOMPARE(list.watchedAddresses(), QSet<QByteArray>{"http://a/"});
    QVERIFY(list.chosenAddresses().isEmpty());
    QVERIFY(list.setWatched({"http://a/"}, false));
    QVERIFY(list.entries().empty());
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
    QVERIFY(list.setChosen({"http://a/1.htm", name, name, name, 5, false, false, name}, true));
    const Entry &kept = list.entries().front();
    QCOMPARE(gbkToUnicode(kept.name), read);
    QCOMPARE(kept.name.size(), name.size());
    const QByteArray file = ShopperList::serialize(list.entries());
    QVERIFY(QString::fromUtf8(file).contains(read));
    const std::optional<std::vector<Entry>> back = ShopperList::parse(file);
    QVERIFY(back);
    for (const QByteArray &text :
         {back->front().name, back->front().time, back->front().stock, back->front().price})
        QCOMPARE(text, kept.name);
    QCOMPARE(ShopperList::serialize(*back), file);
}

// A list written before names were read this way may hold other characters GBK lacks; the list
// is kept, and they read as U+FFFD. An address has to name the table's bytes.
void TestShopperList::charactersGbkLacksInANameReadAsReplacements()
{
    const auto back = ShopperList::parse(listOf(offer("http://a/", R"(, "stock": "\u20ac 😀")")));
    QVERIFY(back);
    QCOMPARE(back->front().stock, QByteArray("\xFF \xFF"));
    QVERIFY(!ShopperList::parse(listOf(offer("http://a/😀"))));
    QCOMPARE(ShopperList::parse(listOf(offer("http://a/\uFFFD")))->front().address,
             QByteArray("http://a/\xFF"));
}

void TestShopperList::aRelativeDataHomeIsIgnored_data()
{
    QTest::addColumn<QByteArray>("dataHome");
    QTest::addColumn<QString>("path"); // below HOME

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

    QVERIFY(list.setChosen({"http://a/", "other", "11:00", "3", 9}, false));
    entry = list.find("http://a/");
    QCOMPARE(entry->stock, QByteArray("12"));
    QCOMPARE(entry->name, QByteArray("new name"));
    QVERIFY(!entry->chosen && entry->watched);
}

void TestShopperList::anUnreadableFileIsMovedAsideAndNeverWrittenOver()
{
    Folder folder;
    const QString path = folder.path();
    QVERIFY(writeFile(path, "{ damaged"));
    QVERIFY(writeFile(path + ".bad", "an earlier damaged list"));
    const ShopperListFile::Loaded loaded = ShopperListFile::load(path);
    QVERIFY(loaded.problem);
    QVERIFY(loaded.writable);
    QVERIFY(loaded.entries.empty());
    // The earlier damaged file stays; this one goes beside it.
    QCOMPARE(loaded.movedTo, path + ".bad.2");
    QCOMPARE(readFile(path + ".bad"), QByteArray("an earlier damaged list"));
    QCOMPARE(readFile(path + ".bad.2"), QByteArray("{ damaged"));
    QVERIFY(!QFile::exists(path));

    // A list that reads is taken whole, and a missing one is an empty list with no problem.
    ShopperList list;
    QVERIFY(list.setChosen({"http://a/", "n", "10:00", "1", 5}, true));
    QVERIFY(!ShopperListFile::save(folder.path("sub/list.json"), list.entries()).failed());
    QCOMPARE(ShopperListFile::load(folder.path("sub/list.json")).entries.size(), std::size_t(1));
    QVERIFY(!ShopperListFile::load(folder.path("none.json")).problem);
}

void TestShopperList::aFileThatCannotBeMovedAsideIsLeftAsItIs()
{
    Folder folder;
    QVERIFY(QDir(folder.top.path()).mkdir("locked"));
    const QString path = folder.path("locked/list.json");
    QVERIFY(writeFile(path, "{ damaged"));
    QFile::setPermissions(folder.path("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                     QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadOther);
    testing::UnprivilegedUser user;
    if (!user.failure().isEmpty())
        QSKIP(user.failure());
    const ShopperListFile::Loaded loaded = ShopperListFile::load(path);
    QVERIFY(loaded.problem);
    QVERIFY(!loaded.writable);
    QVERIFY(loaded.movedTo.isEmpty());
    QCOMPARE(loaded.moveProblem.kind, FileError::PermissionDenied);
    QCOMPARE(readFile(path), QByteArray("{ damaged"));
}

void TestShopperList::aFailedWriteKeepsTheEarlierFile()
{
    Folder folder;
    QVERIFY(QDir(folder.top.path()).mkdir("tessarine"));
    const QString path = folder.path("tessarine/list.json");
    ShopperList list;
    QVERIFY(list.setChosen({"http://a/", "n", "10:00", "1", 5}, true));
    QVERIFY(!ShopperListFile::save(path, list.entries()).failed());
    const QByteArray written = readFile(path);
    QVERIFY(list.setChosen({"http://b/", "n", "10:00", "1", 5}, true));

    // A read-only folder and a read-only file: nothing can be written.
    QFile::setPermissions(folder.path("tessarine"), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                        QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadOther);
    testing::UnprivilegedUser user;
    if (!user.failure().isEmpty())
        QSKIP(user.failure());
    QCOMPARE(ShopperListFile::save(path, list.entries()).kind, FileError::PermissionDenied);
    QCOMPARE(ShopperListFile::save(folder.path("tessarine/new/list.json"), list.entries()).kind,
             FileError::PermissionDenied);
    QCOMPARE(readFile(path), written);
}

void TestShopperList::theWriterLeavesTheLastListAskedFor()
{
    Folder folder;
    const QString path = folder.path("tessarine/list.json");
    std::atomic<int> writes{0};
    {
        ShopperListWriter writer(
            path, [&](const ShopperListWriter::Outcome &outcome) { writes += !outcome.error.failed(); });
        ShopperList list;
        for (int i = 0; i < 50; ++i) {
            QVERIFY(list.setChosen({"http://a/" + QByteArray::number(i)}, true));
            writer.write(list.entries());
        }
        QVERIFY(writer.finish(std::chrono::minutes(5))); // a bound no loaded machine reaches
        QVERIFY(writes > 0);
        QCOMPARE(ShopperListFile::load(path).entries.size(), std::size_t(50));
        // What is asked for just before the writer ends is written all the same.
        QVERIFY(list.setChosen({"http://last/"}, true));
        writer.write(list.entries());
    }
    QCOMPARE(ShopperListFile::load(path).entries.size(), std::size_t(51));

    // A write that fails says why.
    FileError error;
    {
        ShopperListWriter writer(folder.path("list.json/cannot/be"),
                                 [&](const ShopperListWriter::Outcome &outcome) { error = outcome.error; });
        QVERIFY(writeFile(folder.path("list.json"), "a file where a folder would go"));
        writer.write({});
    }
    QCOMPARE(error.kind, FileError::NoFolder);
}

void TestShopperList::eachKindOfListFileIsWrittenOnlyAsARegularFile_data()
{
    QTest::addColumn<ListFileKind>("kind");
    QTest::addColumn<FileError::Kind>("error");
    QTest::newRow("a list not written yet is made") << ListFileKind::None << FileError::None;
    QTest::newRow("the list written before is replaced") << ListFileKind::Written << FileError::None;
    QTest::newRow("a FIFO is refused at once, no reader awaited")
        << ListFileKind::Fifo << FileError::NotRegular;
    QTest::newRow("a link to a device is refused and the device gets nothing")
        << ListFileKind::LinkToDevice << FileError::NotRegular;
    QTest::newRow("a link out of the folder is refused and the file there is kept")
        << ListFileKind::LinkOutside << FileError::NotRegular;
    QTest::newRow("a link within the folder is refused too")
        << ListFileKind::LinkInside << FileError::NotRegular;
    QTest::newRow("a folder in the list's place is refused") << ListFileKind::Folder << FileError::IsFolder;
}

// Whatever stands at the list's path while the window runs, only a regular file is written there.
void TestShopperList::eachKindOfListFileIsWrittenOnlyAsARegularFile()
{
    QFETCH(ListFileKind, kind);
    QFETCH(FileError::Kind, error);
    Folder folder;
    QVERIFY(QDir(folder.top.path()).mkdir("tessarine"));
    const QString path = folder.path("tessarine/list.json");
    const QByteArray local = QFile::encodeName(path);
    const QString other =
        folder.path(kind == ListFileKind::LinkInside ? "tessarine/other.json" : "outside.json");
    Outcomes outcomes;
    ShopperListWriter writer(path, outcomes.done());
    switch (kind) {
    case ListFileKind::None:
        break;
    case ListFileKind::Written:
        writer.write(oneOffer("http://earlier/"));
        QVERIFY(writer.finish(std::chrono::minutes(5)));
        QVERIFY(!outcomes.taken().at(0).error.failed());
        break;
    case ListFileKind::Fifo:
        QCOMPARE(mkfifo(local.constData(), 0600), 0);
        break;
    case ListFileKind::LinkToDevice:
        if (mknod(QFile::encodeName(folder.path("null")).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("this user may not make a device node");
        QVERIFY(QFile::link(folder.path("null"), path));
        break;
    case ListFileKind::LinkOutside:
    case ListFileKind::LinkInside:
        QVERIFY(writeFile(other, "kept as it is"));
        QVERIFY(QFile::link(other, path));
        break;
    case ListFileKind::Folder:
        QVERIFY(QDir().mkdir(path));
        break;
    }

    writer.write(oneOffer());
    QVERIFY(writer.finish(std::chrono::minutes(5)));
    const std::vector<ShopperListWriter::Outcome> reported = outcomes.taken();
    QCOMPARE(reported.size(), std::size_t(1));
    QCOMPARE(reported[0].error.kind, error);
    QVERIFY(reported[0].outsideKeptAt.isEmpty());
    struct stat info
    {
    };
    QCOMPARE(lstat(local.constData(), &info), 0);
    switch (kind) {
    case ListFileKind::None:
    case ListFileKind::Written:
        QVERIFY(S_ISREG(info.st_mode));
        QCOMPARE(ShopperListFile::load(path).entries.size(), std::size_t(1));
        QCOMPARE(ShopperListFile::load(path).entries[0].address, QByteArray("http://a/"));
        break;
    case ListFileKind::Fifo:
        QVERIFY(S_ISFIFO(info.st_mode));
        break;
    case ListFileKind::LinkToDevice:
        QVERIFY(S_ISLNK(info.st_mode));
        break;
    case ListFileKind::LinkOutside:
    case ListFileKind::LinkInside:
        QVERIFY(S_ISLNK(info.st_mode));
        QCOMPARE(readFile(other), QByteArray("kept as it is"));
        break;
    case ListFileKind::Folder:
        QVERIFY(S_ISDIR(info.st_mode));
        break;
    }
    // Nothing else was left in the folder.
    const QStringList expected =
        kind == ListFileKind::LinkInside ? QStringList{"list.json", "other.json"} : QStringList{"list.json"};
    QCOMPARE(
        QDir(folder.path("tessarine"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        expected);
}

// The list stays in the window meanwhile; once the path is free again, the next change is written.
void TestShopperList::aRefusedListIsWrittenAtTheNextChange()
{
    Folder folder;
    const QString path = folder.path();
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    Outcomes outcomes;
    ShopperListWriter writer(path, outcomes.done());
    writer.write(oneOffer());
    QVERIFY(writer.finish(std::chrono::minutes(5)));
    QCOMPARE(outcomes.taken().at(0).error.kind, FileError::NotRegular);
    QVERIFY(QFile::remove(path));
    writer.write(oneOffer("http://b/"));
    QVERIFY(writer.finish(std::chrono::minutes(5)));
    QVERIFY(!outcomes.taken().at(0).error.failed());
    QCOMPARE(ShopperListFile::load(path).entries.at(0).address, QByteArray("http://b/"));
}

// The shopper edits the file while the window runs: the edit is kept beside the list, never
// overwritten unseen; the writer's own writes are not taken for edits.
void TestShopperList::aListEditedByHandIsKeptBesideIt()
{
    Folder folder;
    const QString path = folder.path();
    QVERIFY(!ShopperListFile::save(path, oneOffer("http://read-at-start/")).failed());
    Outcomes outcomes;
    ShopperListWriter writer(path, outcomes.done());
    writer.write(oneOffer("http://first/"));
    writer.write(oneOffer("http://second/"));
    QVERIFY(writer.finish(std::chrono::minutes(5)));
    for (const ShopperListWriter::Outcome &outcome : outcomes.taken())
        QVERIFY(!outcome.error.failed() && outcome.outsideKeptAt.isEmpty());

    for (const QString &aside : {path + ".outside", path + ".outside.2"}) {
        const QByteArray edit =
            "{\"version\": 1, \"offers\": []} edited by hand, to be kept: " + aside.toUtf8();
        QVERIFY(writeFile(path, edit));
        writer.write(oneOffer("http://after-edit/"));
        QVERIFY(writer.finish(std::chrono::minutes(5)));
        const std::vector<ShopperListWriter::Outcome> taken = outcomes.taken();
        QCOMPARE(taken.size(), std::size_t(1));
        QVERIFY(!taken[0].error.failed());
        QCOMPARE(taken[0].outsideKeptAt, QFile::encodeName(aside));
        QCOMPARE(readFile(aside), edit);
        QCOMPARE(ShopperListFile::load(path).entries.at(0).address, QByteArray("http://after-edit/"));
    }
}

QTEST_GUILESS_MAIN(TestShopperList)
#include "test_shopperlist.moc"
