/*
 * Exercises loading and saving of the shopper list file and the background ShopperListWriter
 * against real folders made by the Folder fixture. ShopperListFile::load and save are called
 * directly: a damaged file is renamed aside, a refused save leaves the earlier bytes, and refusals
 * come back as FileError kinds. ShopperListWriter is given lists through write and drained with
 * finish, and each Outcome reaches the test through a callback; the tests then check what stands
 * on disk with lstat and directory listings. The permission tests switch to an unprivileged user
 * first and skip when that cannot be done, since a privileged user could write past the permission
 * bits.
 */
#include "ShopperListFixtures.h"
#include "UnprivilegedUser.h"
#include "core/Gbk.h"
#include "shopperlist/ShopperList.h"
#include "shopperlist/ShopperListFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using Entry = ShopperList::Entry;

class TestShopperListFile : public QObject
{
    Q_OBJECT

private slots:
    void anUnreadableFileIsMovedAsideAndNeverWrittenOver();
    void aFileThatCannotBeMovedAsideIsLeftAsItIs();
    void aFailedWriteKeepsTheEarlierFile();
    void theWriterLeavesTheLastListAskedFor();
    void eachKindOfListFileIsWrittenOnlyAsARegularFile_data();
    void eachKindOfListFileIsWrittenOnlyAsARegularFile();
    void aRefusedListIsWrittenAtTheNextChange();
    void aListEditedByHandIsKeptBesideIt();
};

// What stands at the list's path before the writer's next write; each value picks one setup step
// and one matching lstat check in eachKindOfListFileIsWrittenOnlyAsARegularFile.
enum class ListFileKind {
    None,         // no file yet
    Written,      // the file the writer wrote last
    Fifo,         // a FIFO no one reads
    LinkToDevice, // a link to a copy of /dev/null
    LinkOutside,  // a link to a file outside the list's folder
    LinkInside,   // a link to another file in the list's folder
    Folder,       // a folder where the file would go
};
// Registered as metatypes so QTest::addColumn and QFETCH can carry these enums through the data
// table.
Q_DECLARE_METATYPE(ListFileKind)
Q_DECLARE_METATYPE(FileError::Kind)

void TestShopperListFile::anUnreadableFileIsMovedAsideAndNeverWrittenOver()
{
    Folder folder;
    const QString path = folder.path();
    QVERIFY(writeFile(path, "{ damaged"));
    // An older .bad file already exists, so load has to pick the next free name instead of
    // replacing that file.
    QVERIFY(writeFile(path + ".bad", "an earlier damaged list"));
    const ShopperListFile::Loaded loaded = ShopperListFile::load(path);
    QVERIFY(loaded.problem);
    // Writable stays true because the damaged file was moved out of the way, which leaves the path
    // free for a later save.
    QVERIFY(loaded.writable);
    QVERIFY(loaded.entries.empty());
    // The earlier damaged file stays; this one goes beside it.
    QCOMPARE(loaded.movedTo, path + ".bad.2");
    QCOMPARE(readFile(path + ".bad"), QByteArray("an earlier damaged list"));
    QCOMPARE(readFile(path + ".bad.2"), QByteArray("{ damaged"));
    // The damaged file was renamed, not copied: nothing is left at the list's own path.
    QVERIFY(!QFile::exists(path));

    // A list that reads is taken whole, and a missing one is an empty list with no problem.
    ShopperList list;
    QVERIFY(list.setChosen({"http://a/", "n", "10:00", "1", 5}, true));
    // The subfolder does not exist yet; the save still succeeds, and the load below reads its one
    // entry back.
    QVERIFY(!ShopperListFile::save(folder.path("sub/list.json"), list.entries()).failed());
    QCOMPARE(ShopperListFile::load(folder.path("sub/list.json")).entries.size(), std::size_t(1));
    QVERIFY(!ShopperListFile::load(folder.path("none.json")).problem);
}

void TestShopperListFile::aFileThatCannotBeMovedAsideIsLeftAsItIs()
{
    Folder folder;
    QVERIFY(QDir(folder.top.path()).mkdir("locked"));
    const QString path = folder.path("locked/list.json");
    QVERIFY(writeFile(path, "{ damaged"));
    // Owner and others may only read and list the folder, so the rename that load tries cannot
    // succeed.
    QFile::setPermissions(folder.path("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                     QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadOther);
    // Permission bits only bind a user without override rights, so the test is skipped when the
    // fixture cannot switch to one.
    testing::UnprivilegedUser user;
    if (!user.failure().isEmpty())
        QSKIP(user.failure());
    const ShopperListFile::Loaded loaded = ShopperListFile::load(path);
    QVERIFY(loaded.problem);
    // With the rename refused, the damaged file still stands at the path, so load reports it as
    // not writable and leaves its bytes as they were.
    QVERIFY(!loaded.writable);
    QVERIFY(loaded.movedTo.isEmpty());
    // The refused rename is reported on its own in moveProblem, apart from the parse problem.
    QCOMPARE(loaded.moveProblem.kind, FileError::PermissionDenied);
    QCOMPARE(readFile(path), QByteArray("{ damaged"));
}

void TestShopperListFile::aFailedWriteKeepsTheEarlierFile()
{
    Folder folder;
    QVERIFY(QDir(folder.top.path()).mkdir("tessarine"));
    const QString path = folder.path("tessarine/list.json");
    ShopperList list;
    QVERIFY(list.setChosen({"http://a/", "n", "10:00", "1", 5}, true));
    QVERIFY(!ShopperListFile::save(path, list.entries()).failed());
    // The bytes of the first save, compared again after the refused saves.
    const QByteArray written = readFile(path);
    // The list now differs from what is on disk, so any save that got through would change the
    // file.
    QVERIFY(list.setChosen({"http://b/", "n", "10:00", "1", 5}, true));

    // A read-only folder and a read-only file: nothing can be written.
    QFile::setPermissions(folder.path("tessarine"), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                        QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadOther);
    testing::UnprivilegedUser user;
    if (!user.failure().isEmpty())
        QSKIP(user.failure());
    // Both replacing the existing file and creating a new subfolder inside the read-only folder
    // are refused with PermissionDenied.
    QCOMPARE(ShopperListFile::save(path, list.entries()).kind, FileError::PermissionDenied);
    QCOMPARE(ShopperListFile::save(folder.path("tessarine/new/list.json"), list.entries()).kind,
             FileError::PermissionDenied);
    QCOMPARE(readFile(path), written);
}

void TestShopperListFile::theWriterLeavesTheLastListAskedFor()
{
    Folder folder;
    const QString path = folder.path("tessarine/list.json");
    std::atomic<int> writes{0};
    {
        ShopperListWriter writer(
            path, [&](const ShopperListWriter::Outcome &outcome) { writes += !outcome.error.failed(); });
        ShopperList list;
        // Fifty writes in quick succession: only writes > 0 is required, so the writer need not
        // write each list, but the file must end with all 50 entries.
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
    // The writer was destroyed at the end of the scope, and the 51st entry on disk shows that the
    // list asked for just before was still written.
    QCOMPARE(ShopperListFile::load(path).entries.size(), std::size_t(51));

    // A write that fails says why.
    FileError error;
    {
        ShopperListWriter writer(folder.path("list.json/cannot/be"),
                                 [&](const ShopperListWriter::Outcome &outcome) { error = outcome.error; });
        // A plain file now stands where a folder of the writer's path would have to be, and it is
        // made after the writer exists but before the write.
        QVERIFY(writeFile(folder.path("list.json"), "a file where a folder would go"));
        writer.write({});
    }
    // The outcome of the write was delivered before the writer's scope ended, so error is already
    // set here.
    QCOMPARE(error.kind, FileError::NoFolder);
}

void TestShopperListFile::eachKindOfListFileIsWrittenOnlyAsARegularFile_data()
{
    // Each row pairs a setup with the FileError kind that the single write must report.
    QTest::addColumn<ListFileKind>("kind");
    QTest::addColumn<FileError::Kind>("error");
    QTest::newRow("a list not written yet is made") << ListFileKind::None << FileError::None;
    QTest::newRow("the list written before is replaced") << ListFileKind::Written << FileError::None;
    // A FIFO with no reader would block a plain open for writing, so it must be refused before it
    // is opened, or finish could not return.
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
void TestShopperListFile::eachKindOfListFileIsWrittenOnlyAsARegularFile()
{
    QFETCH(ListFileKind, kind);
    QFETCH(FileError::Kind, error);
    Folder folder;
    QVERIFY(QDir(folder.top.path()).mkdir("tessarine"));
    const QString path = folder.path("tessarine/list.json");
    const QByteArray local = QFile::encodeName(path);
    // The target of the link cases; the inside case places it in the list's own folder, so the
    // final listing has to include it.
    const QString other =
        folder.path(kind == ListFileKind::LinkInside ? "tessarine/other.json" : "outside.json");
    Outcomes outcomes;
    // outcomes.done() gives the writer a callback that stores each Outcome; taken() returns the
    // stored ones and empties the store.
    ShopperListWriter writer(path, outcomes.done());
    switch (kind) {
    case ListFileKind::None:
        break;
    case ListFileKind::Written:
        // The same writer writes first, so the path holds the writer's own file, which it must
        // then replace without taking it for an outside edit.
        writer.write(oneOffer("http://earlier/"));
        QVERIFY(writer.finish(std::chrono::minutes(5)));
        QVERIFY(!outcomes.taken().at(0).error.failed());
        break;
    case ListFileKind::Fifo:
        QCOMPARE(mkfifo(local.constData(), 0600), 0);
        break;
    case ListFileKind::LinkToDevice:
        // Making a character device needs a privilege the test may not have; the case is skipped
        // then.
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
    // Exactly one outcome, because the Written case already took the outcome of its first write.
    QCOMPARE(reported.size(), std::size_t(1));
    QCOMPARE(reported[0].error.kind, error);
    // A refusal never counts as an outside edit, so nothing is copied aside.
    QVERIFY(reported[0].outsideKeptAt.isEmpty());
    struct stat info
    {
    };
    // lstat, not stat, so a link is examined itself rather than what it points to.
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
        // The link is still a link: the writer neither wrote through it nor replaced it with a
        // regular file.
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
    // Hidden and system entries are listed too, so a leftover temporary or aside file would make
    // the comparison fail.
    QCOMPARE(
        QDir(folder.path("tessarine"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        expected);
}

// The list stays in the window meanwhile; once the path is free again, the next change is written.
void TestShopperListFile::aRefusedListIsWrittenAtTheNextChange()
{
    Folder folder;
    const QString path = folder.path();
    // A FIFO at the list's path makes the first write be refused with NotRegular.
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    Outcomes outcomes;
    ShopperListWriter writer(path, outcomes.done());
    writer.write(oneOffer());
    QVERIFY(writer.finish(std::chrono::minutes(5)));
    QCOMPARE(outcomes.taken().at(0).error.kind, FileError::NotRegular);
    QVERIFY(QFile::remove(path));
    writer.write(oneOffer("http://b/"));
    QVERIFY(writer.finish(std::chrono::minutes(5)));
    // taken() was emptied by the earlier check, so at(0) is the outcome of the second write.
    QVERIFY(!outcomes.taken().at(0).error.failed());
    QCOMPARE(ShopperListFile::load(path).entries.at(0).address, QByteArray("http://b/"));
}

// The shopper edits the file while the window runs: the edit is kept beside the list, never
// overwritten unseen; the writer's own writes are not taken for edits.
void TestShopperListFile::aListEditedByHandIsKeptBesideIt()
{
    Folder folder;
    const QString path = folder.path();
    // A list already on disk before the writer starts, as if read at start.
    QVERIFY(!ShopperListFile::save(path, oneOffer("http://read-at-start/")).failed());
    Outcomes outcomes;
    ShopperListWriter writer(path, outcomes.done());
    writer.write(oneOffer("http://first/"));
    writer.write(oneOffer("http://second/"));
    QVERIFY(writer.finish(std::chrono::minutes(5)));
    // Neither the file present when the writer was made nor the writer's own writes are taken for
    // edits, so nothing is kept aside.
    for (const ShopperListWriter::Outcome &outcome : outcomes.taken())
        QVERIFY(!outcome.error.failed() && outcome.outsideKeptAt.isEmpty());

    // Two hand edits in turn: the first is kept at .outside, and the second at .outside.2 because
    // the first aside is still there.
    for (const QString &aside : {path + ".outside", path + ".outside.2"}) {
        const QByteArray edit =
            "{\"version\": 1, \"offers\": []} edited by hand, to be kept: " + aside.toUtf8();
        QVERIFY(writeFile(path, edit));
        writer.write(oneOffer("http://after-edit/"));
        QVERIFY(writer.finish(std::chrono::minutes(5)));
        const std::vector<ShopperListWriter::Outcome> taken = outcomes.taken();
        QCOMPARE(taken.size(), std::size_t(1));
        QVERIFY(!taken[0].error.failed());
        // outsideKeptAt holds the path as bytes in the local file name encoding, hence encodeName
        // for the comparison.
        QCOMPARE(taken[0].outsideKeptAt, QFile::encodeName(aside));
        QCOMPARE(readFile(aside), edit);
        QCOMPARE(ShopperListFile::load(path).entries.at(0).address, QByteArray("http://after-edit/"));
    }
}

// A test main without a GUI application, since these tests open no windows.
QTEST_GUILESS_MAIN(TestShopperListFile)
#include "test_shopperlistfile.moc"
