#include "CollectCliRuns.h"
#include "ExportTargets.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

using testing::TargetKind;

Q_DECLARE_METATYPE(TargetKind)

// The files tessarine-collect reads and writes besides the marketplace's pages: where -o leads
// with each kind of target, and the shopper's list that --chosen only reads.
class TestCollectCliFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void outputGoesWhereEachKindOfTargetLeads_data();
    void outputGoesWhereEachKindOfTargetLeads();
    void standardOutputAsATargetKeepsItsPlace_data();
    void standardOutputAsATargetKeepsItsPlace();
    void chosenKeepsTheOffersOnTheShoppersList_data();
    void chosenKeepsTheOffersOnTheShoppersList();

private:
    QString indexUrl() const { return QString::fromLatin1(m_market->indexUrl()); }

    std::unique_ptr<SampleMarketplace> m_market;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestCollectCliFiles::initTestCase()
{
    m_market = smallMarketplace();
    QVERIFY(m_market->start());
}

void TestCollectCliFiles::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestCollectCliFiles::outputGoesWhereEachKindOfTargetLeads_data()
{
    QTest::addColumn<TargetKind>("kind");
    QTest::addColumn<bool>("viaStandardOutput"); // -o /dev/stdout, standard output being the target
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("readBack");     // the table can be read where it went
    QTest::addColumn<QByteArray>("reason"); // what standard error names, when the run fails
    QTest::addColumn<bool>("withPower");    // root keeps its power to write any file

    QTest::newRow("a regular file is replaced by the table")
        << TargetKind::RegularFile << false << 0 << true << QByteArray() << false;
    QTest::newRow("a read-only file is kept")
        << TargetKind::ReadOnlyFile << false << 4 << false << QByteArray("permission denied") << false;
    QTest::newRow("a file no one may write is kept, also run by root")
        << TargetKind::ReadOnlyFile << false << 4 << false << QByteArray("permission denied") << true;
    QTest::newRow("a link's file is replaced and the link stays")
        << TargetKind::LinkToFile << false << 0 << true << QByteArray() << false;
    QTest::newRow("a dangling link creates its target")
        << TargetKind::DanglingLink << false << 0 << true << QByteArray() << false;
    QTest::newRow("a chain of links leads the table to the file at its end")
        << TargetKind::LinkChain << false << 0 << true << QByteArray() << false;
    QTest::newRow("a loop of links is refused") << TargetKind::LinkLoop << false << 4 << false
                                                << QByteArray("too many levels of symbolic links") << false;
    QTest::newRow("another user's link in a sticky folder is not followed")
        << TargetKind::ForeignLink << false << 4 << false
        << QByteArray("is another user's link in a shared folder") << true;
    QTest::newRow("a FIFO's reader gets the table")
        << TargetKind::FifoWithReader << false << 0 << true << QByteArray() << false;
    QTest::newRow("a copy of /dev/null takes the table and stays a device")
        << TargetKind::NullDeviceCopy << false << 0 << false << QByteArray() << false;
    QTest::newRow("a copy of /dev/full fails and stays a device")
        << TargetKind::FullDeviceCopy << false << 4 << false << QByteArray("disk full") << false;
    QTest::newRow("/dev/stdout sends the table through the pipe")
        << TargetKind::PipeDescriptor << true << 0 << true << QByteArray() << false;
    QTest::newRow("/dev/stdout redirected to a file writes that file")
        << TargetKind::RegularFile << true << 0 << true << QByteArray() << false;
    QTest::newRow("/proc/version is not written")
        << TargetKind::ProcFile << false << 4 << false << QByteArray("permission denied") << false;
}

void TestCollectCliFiles::outputGoesWhereEachKindOfTargetLeads()
{
    QFETCH(TargetKind, kind);
    QFETCH(bool, viaStandardOutput);
    QFETCH(int, exitCode);
    QFETCH(bool, readBack);
    QFETCH(QByteArray, reason);
    QFETCH(bool, withPower);

    // The export's own bytes, which a target named with -o gets.
    const Run reference = runCollect({"--index", indexUrl(), "--encoding", "gbk"});
    QCOMPARE(reference.exitCode, 0);
    testing::ExportTarget target(kind, m_folder->path());
    if (!target.failure.isEmpty())
        QSKIP(target.failure.constData());
    // Root may write any file: the run loses that power, as any other user lacks it. (Becoming
    // another user would need the program's folder open to that user, which a fresh clone's
    // private folder is not.)
    std::function<void()> withoutOverride;
    if (kind == TargetKind::ReadOnlyFile && geteuid() == 0 && !withPower) {
        withoutOverride = [] {
            if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
                prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0)
                _exit(126);
        };
    }

    // Standard output is the pipe QProcess reads, or the target file.
    const bool toPipe = kind == TargetKind::PipeDescriptor;
    const Run run = runCollect({"--index", indexUrl(), "-o", viaStandardOutput ? "/dev/stdout" : target.path},
                               viaStandardOutput && !toPipe ? target.path : QString(), {}, withoutOverride);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.err.isEmpty(), exitCode == 0);
    QVERIFY2(run.err.contains(reason), run.err.constData());
    if (readBack)
        QCOMPARE(toPipe ? run.out : target.arrived(), reference.out);
    if (!toPipe)
        QCOMPARE(run.out, QByteArray());
    QVERIFY(target.keptItsKind());
}

void TestCollectCliFiles::standardOutputAsATargetKeepsItsPlace_data()
{
    // The shell command around the run, standard output being the file `out`.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("before"); // what `out` holds before the table
    QTest::addColumn<QByteArray>("after");  // and after it
    QTest::newRow("appended to a file, the table follows what the file held")
        << R"("$@" -o /dev/stdout >> out)" << QByteArray(12000, 'p') << QByteArray();
    QTest::newRow("between a header and a footer, the table stands between them")
        << R"({ echo HEADER; "$@" -o /dev/stdout; echo FOOTER; } > out)" << QByteArray("HEADER\n")
        << QByteArray("FOOTER\n");
}

// -o /dev/stdout writes standard output from where it stands, as a run without -o would, with
// the export's own bytes as any -o target gets them.
void TestCollectCliFiles::standardOutputAsATargetKeepsItsPlace()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    const Run reference = runCollect({"--index", indexUrl(), "--encoding", "gbk"});
    QCOMPARE(reference.exitCode, 0);
    const QString out = m_folder->filePath("out");
    QFile file(out);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
    file.close();
    QProcess shell;
    shell.setWorkingDirectory(m_folder->path());
    shell.start("/bin/sh",
                {"-c", command, "sh", QStringLiteral(TESSARINE_COLLECT_PROGRAM), "--index", indexUrl()});
    QVERIFY(shell.waitForFinished(120000));
    QCOMPARE(shell.exitCode(), 0);
    QCOMPARE(readFile(out), before + reference.out + after);
}

void TestCollectCliFiles::chosenKeepsTheOffersOnTheShoppersList_data()
{
    // OFFER1 and OFFER3 stand for the item addresses of offers 1 and 3, NOW for the time now.
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QList<int>>("offers");
    const QByteArray entries = R"({"version": 1, "offers": [
        {"address": "OFFER3", "name": "", "time": "10:00", "start": NOW, "remind": true},
        {"address": "OFFER1", "name": "", "time": "10:00", "start": NOW, "watch": true, "stock": "0"}]})";
    QTest::newRow("offers chosen or watched are kept, in the table's order")
        << entries << 0 << QList<int>{1, 3};
    QTest::newRow("an entry a day past its start is no longer on the list")
        << QByteArray(entries).replace(R"("start": NOW, "remind")", R"("start": 0, "remind")") << 0
        << QList<int>{1};
    QTest::newRow("without a list yet no offer is kept") << QByteArray() << 0 << QList<int>{};
    QTest::newRow("a damaged list collects nothing and stays as it is")
        << entries.left(40) << 6 << QList<int>{};
}

void TestCollectCliFiles::chosenKeepsTheOffersOnTheShoppersList()
{
    QFETCH(QByteArray, list);
    QFETCH(int, exitCode);
    QFETCH(QList<int>, offers);
    const std::vector<SampleOffer> sample = m_market->offers();
    const QString path = m_folder->filePath("tessarine/list.json");
    if (!list.isEmpty()) {
        QVERIFY(QDir().mkpath(m_folder->filePath("tessarine")));
        QFile file(path);
        list.replace("OFFER1", sample[1].itemUrl).replace("OFFER3", sample[3].itemUrl);
        list.replace("NOW", QByteArray::number(QDateTime::currentSecsSinceEpoch()));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(list) == list.size());
    }
    const std::size_t requestsBefore = m_market->requestLog().size();
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_folder->path()));
    const Run run = runCollect({"--chosen", "--format", "json", "--index", indexUrl()});
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(run.exitCode, exitCode);
    QByteArrayList urls;
    for (const QByteArray &line : run.out.split('\n')) {
        if (!line.isEmpty())
            urls << QJsonDocument::fromJson(line).object().value("url").toString().toUtf8();
    }
    QByteArrayList expected;
    for (const int offer : offers)
        expected << sample[std::size_t(offer)].itemUrl;
    QCOMPARE(urls, expected);
    // The command line only reads the list.
    QCOMPARE(readFile(path), list);
    QVERIFY(!QFile::exists(path + ".bad"));
    if (exitCode != 0) {
        QVERIFY(run.err.contains(QFile::encodeName(path)));
        // Said in the command's language, English here, as the rest of its messages.
        QVERIFY2(run.err.contains(": not valid JSON (at byte "), run.err.constData());
        QCOMPARE(m_market->requestLog().size(), requestsBefore);
    }
}

QTEST_GUILESS_MAIN(TestCollectCliFiles)
#include "test_collectclifiles.moc"
