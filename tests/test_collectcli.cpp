/*
 * Runs the tessarine-collect program through runCollect against a sample marketplace on loopback,
 * and checks its exit code, standard output, standard error and any file it writes. initTestCase
 * starts the marketplace once and every case shares it. init gives each case a fresh temporary
 * folder. Table rows build their expected bytes from the window's own export through windowExport,
 * while the JSON and CSV cases rebuild theirs from the marketplace's offers. The failure cases
 * expect status 2, 3, 4 or 5, and check that no output file is left behind and that an existing
 * one is not touched.
 */
#include "CollectCliRuns.h"

#include "core/Gbk.h"
#include "export/HtmlExport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <dirent.h>
#include <unistd.h>

// tessarine-collect run as a user runs it, against the sample marketplace on loopback: its
// tables next to the window's exports of the same collection, its filters, and how it fails.
class TestCollectCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void tableIsTheWindowsExport_data();
    void tableIsTheWindowsExport();
    void jsonLinesHoldTheFilteredOffers_data();
    void jsonLinesHoldTheFilteredOffers();
    void csvReadsBackAsTheTable();
    void commandLinesThatCollectNothingReadNothing_data();
    void commandLinesThatCollectNothingReadNothing();
    void unreadableIndexPageWritesNoTable_data();
    void unreadableIndexPageWritesNoTable();
    void unwritableOutputLeavesNoFile_data();
    void unwritableOutputLeavesNoFile();
    void unreadableFeedsWriteNoTable_data();
    void unreadableFeedsWriteNoTable();
    void fileNamesAndAddressesKeepTheirBytes();
    void namesCutByBytesKeepThemThroughEveryOutput_data();
    void namesCutByBytesKeepThemThroughEveryOutput();
    void timeoutGivesUpWithoutWriting();

private:
    // Latin-1 maps each byte of the marketplace's address to one character, so the argument
    // carries the address byte for byte.
    QString indexUrl() const { return QString::fromLatin1(m_market->indexUrl()); }

    // Started once for the whole run. Several cases read its offers, and one reads its request
    // log, so counts taken from it are compared before and after rather than as totals.
    std::unique_ptr<SampleMarketplace> m_market;
    // Replaced before each case by init, so every case starts with an empty folder of its own.
    std::unique_ptr<QTemporaryDir> m_folder;
};

namespace {

using OfferFilter = std::function<bool(const SampleOffer &)>;

// Captures the pointer rather than a copy, so the string must outlive the filter; the literals in
// the _data loop do. The comparison is with GBK bytes because offer fields are decoded with
// gbkToUnicode elsewhere in this file.
OfferFilter sourceIs(const char *source)
{
    return [source](const SampleOffer &offer) { return offer.source == utf8ToGbk(source); };
}

OfferFilter priceIsOneYuan(bool oneYuan)
{
    // Compares the exact GBK price bytes. With oneYuan false it keeps every offer whose price
    // differs, which is the complement that 非1元秒杀 is expected to give.
    return [oneYuan](const SampleOffer &offer) { return (offer.price == GBK("￥1.00")) == oneYuan; };
}

// Decodes a GBK field to Unicode, the form in which JSON and CSV values are compared.
QString text(const QByteArray &gbk)
{
    return gbkToUnicode(gbk);
}

} // namespace

void TestCollectCli::initTestCase()
{
    m_market = smallMarketplace();
    QVERIFY(m_market->start());
}

void TestCollectCli::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

// sourceChecked picks which of the window's two filter controls is on. source and price are
// control indices matched to the row's option, such as 天猫 with source 2 and 非1元秒杀 with price 2.
void TestCollectCli::tableIsTheWindowsExport_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("sourceChecked");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("price");
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<bool>("toFile");

    const ExportFormat text = ExportFormat::Text;
    const ExportFormat html = ExportFormat::Html;
    QTest::newRow("--encoding gbk on standard output is the window's text export")
        << QStringList{"--encoding", "gbk"} << false << 0 << 0 << text << false;
    // toFile rows first fill the target with 1 << 20 = 1048576 bytes of 'x'. The comparison passes
    // only if the run replaces the whole old content instead of writing over its start.
    QTest::newRow("txt written with -o over a longer file is the text export alone")
        << QStringList{"--format", "txt"} << false << 0 << 0 << text << true;
    QTest::newRow("html is the window's HTML export")
        << QStringList{"--format=html"} << false << 0 << 0 << html << false;
    // This row ends its options with -o, so the test inserts the output path right after it
    // instead of appending another -o.
    QTest::newRow("html with a source is the export of the window filtered by that source")
        << QStringList{"--format", "html", "--source", "天猫", "-o"} << true << 2 << 0 << html << true;
    QTest::newRow("txt with a price is the export of the window filtered by that price")
        << QStringList{"--price=非1元秒杀", "--encoding=GBK"} << false << 0 << 2 << text << false;
    // "-o -" names standard output, so toFile is false and the table is expected on run.out.
    QTest::newRow("-o - is standard output")
        << QStringList{"-o", "-", "--format", "html"} << false << 0 << 0 << html << false;
    QTest::newRow("csv is the window's CSV export")
        << QStringList{"--format", "csv"} << false << 0 << 0 << ExportFormat::Csv << false;
}

void TestCollectCli::tableIsTheWindowsExport()
{
    QFETCH(QStringList, options);
    QFETCH(bool, sourceChecked);
    QFETCH(int, source);
    QFETCH(int, price);
    QFETCH(ExportFormat, format);
    QFETCH(bool, toFile);

    // The window's collection with its filter controls set alike, exported as the window does.
    FakeWindow window;
    window.sourceChecked = sourceChecked;
    window.source = source;
    // Only one filter control is on at a time: price, unless the row sets sourceChecked. The other
    // index in the row is then not used.
    window.priceChecked = !sourceChecked;
    window.price = price;
    const QByteArray exported =
        windowExport(window, m_market->indexUrl(), format, m_folder->filePath("window-export"));

    const QString output = m_folder->filePath("table");
    QStringList arguments = options;
    arguments << "--index" << indexUrl();
    if (toFile) {
        QFile old(output);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(1 << 20, 'x'));
        old.close();
        // After --index is appended, this row reads [..., "-o", "--index", url]. Inserting at
        // indexOf("-o") + 1 puts the path between -o and --index.
        if (arguments.contains("-o"))
            arguments.insert(arguments.indexOf("-o") + 1, output);
        else
            arguments << "-o" << output;
    }
    const Run run = runCollect(arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    // With -o the file must hold the export and standard output must stay empty; without it,
    // standard output holds the export.
    QCOMPARE(toFile ? readFile(output) : run.out, exported);
    if (toFile)
        QCOMPARE(run.out, QByteArray());
}

void TestCollectCli::jsonLinesHoldTheFilteredOffers_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<OfferFilter>("kept");

    // Accepts every offer, for the rows whose option keeps everything.
    const OfferFilter every = [](const SampleOffer &) { return true; };
    QTest::newRow("without a filter every offer is there") << QStringList{} << every;
    QTest::newRow("source 全部 keeps every offer") << QStringList{"--source", "全部"} << every;
    QTest::newRow("price 全部 keeps every offer") << QStringList{"--price", "全部"} << every;
    // One row per source. addRow formats the name into the row title, and sourceIs keeps the same
    // literal.
    for (const char *source : {"淘宝网", "天猫", "聚划算", "淘金币"})
        QTest::addRow("source %s keeps its own offers", source)
            << QStringList{"--source", QString::fromUtf8(source)} << sourceIs(source);
    QTest::newRow("1元秒杀 keeps the offers at exactly ￥1.00")
        << QStringList{"--price", "1元秒杀"} << priceIsOneYuan(true);
    QTest::newRow("非1元秒杀 keeps the others")
        << QStringList{"--price", "非1元秒杀"} << priceIsOneYuan(false);
}

void TestCollectCli::jsonLinesHoldTheFilteredOffers()
{
    QFETCH(QStringList, options);
    QFETCH(OfferFilter, kept);

    // The row's options come first and the format and index are appended, so rows give only their
    // filter.
    const Run run = runCollect(options + QStringList{"--format", "json", "--index", indexUrl()});
    QCOMPARE(run.exitCode, 0);
    // The output is JSON Lines: either empty, or every record ends in '\n'. Splitting then leaves
    // only a trailing empty piece, which the loop skips.
    QVERIFY(run.out.isEmpty() || run.out.endsWith('\n'));
    QList<QJsonObject> rows;
    for (const QByteArray &line : run.out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        // A line that is not a JSON object fails with the parser's message followed by the line
        // itself.
        QVERIFY2(document.isObject(), qPrintable(error.errorString() + ": " + line));
        rows.append(document.object());
    }

    // Walks the marketplace's offers in order and pairs each kept offer with the next JSON row.
    // The output must therefore keep the marketplace order.
    qsizetype row = 0;
    for (const SampleOffer &offer : m_market->offers()) {
        if (!kept(offer))
            continue;
        QVERIFY2(row < rows.size(), "an offer is missing");
        const QJsonObject &object = rows.at(row++);
        QCOMPARE(object.value("time").toString(), text(offer.startTime));
        QCOMPARE(object.value("name").toString(), text(offer.name));
        QCOMPARE(object.value("url").toString(), text(offer.itemUrl));
        QCOMPARE(object.value("price").toString(), text(offer.price));
        QCOMPARE(object.value("original_price").toString(), text(offer.regularPrice));
        QCOMPARE(object.value("source").toString(), text(offer.source));
        // mobile is compared as a JSON value built from offer.mobile, not as text like the other
        // fields.
        QCOMPARE(object.value("mobile"), QJsonValue(offer.mobile));
        QCOMPARE(object.value("stock").toString(), text(offer.stock));
        QCOMPARE(object.value("picture").toString(), text(offer.pictureUrl));
        QCOMPARE(object.value("qrcode").toString(), text(offer.qrcodeUrl));
    }
    // Catches rows beyond the last kept offer. row > 0 makes sure every filter row kept at least
    // one offer, so an empty output cannot pass.
    QCOMPARE(rows.size(), row);
    QVERIFY(row > 0);
}

void TestCollectCli::csvReadsBackAsTheTable()
{
    const QString output = m_folder->filePath("offers.csv");
    const Run run = runCollect({"--format", "csv", "-o", output, "--index", indexUrl()});
    QCOMPARE(run.exitCode, 0);

    // Python's csv module, as a script or a spreadsheet import would read the file.
    QProcess reader;
    // Reads the file with python3's csv module. utf-8-sig drops a leading byte order mark,
    // newline='' leaves quoted line breaks to the reader, and the rows come back as a JSON array
    // of arrays.
    reader.start("/usr/bin/python3", {"-c",
                                      "import csv, json, sys\n"
                                      "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                      "    print(json.dumps(list(csv.reader(f))))",
                                      output});
    // Waits at most 120000 ms, that is two minutes.
    QVERIFY(reader.waitForFinished(120000));
    QCOMPARE(reader.exitCode(), 0);
    const QJsonArray read = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();

    // The header row, then one seven-column row per offer in marketplace order. The mobile column
    // holds 是 or nothing.
    QJsonArray expected{QJsonArray{"时间", "名称", "价格", "来源", "手机秒杀", "总库存", "地址"}};
    for (const SampleOffer &offer : m_market->offers())
        expected.append(QJsonArray{text(offer.startTime), text(offer.name), text(offer.price),
                                   text(offer.source), offer.mobile ? "是" : "", text(offer.stock),
                                   text(offer.itemUrl)});
    QCOMPARE(read, expected);
}

void TestCollectCli::commandLinesThatCollectNothingReadNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // the first line of standard output, none when empty
    QTest::addColumn<QString>("err"); // the first line of standard error, the usage after it
    // The whole line that --help must print first. For a refusal, only the start of standard
    // error's second line is checked against it.
    const QString usage =
        "Usage: tessarine-collect [--index URL] [--source 淘宝网|天猫|聚划算|淘金币 | --price "
        "1元秒杀|非1元秒杀] [--format txt|html|csv|json] [--encoding gbk|utf-8] [-o FILE] "
        "[--timeout SECONDS] [--quiet] [--chosen]";
    // Every message the program writes is expected to begin with its name and a colon.
    auto refused = [](const QString &reason) { return "tessarine-collect: " + reason; };

    // The reasons for refusing a command line are tested without running the program; one refusal
    // here shows the way out: status 2, the reason after the name, then the usage.
    QTest::newRow("an unknown option is refused")
        << QStringList{"--frmat", "csv"} << 2 << "" << refused("Unknown option 'frmat'.");
    // --help exits 0 with nothing on standard error, even after other valid options.
    QTest::newRow("--help prints the usage") << QStringList{"--help"} << 0 << usage << "";
    QTest::newRow("--help among other options prints the usage")
        << QStringList{"--format", "csv", "--help"} << 0 << usage << "";
    // TESSARINE_VERSION is joined to the literal at compile time, so it must be defined as a
    // string literal.
    QTest::newRow("--version prints the version")
        << QStringList{"--version"} << 0 << "tessarine-collect (Tessarine) " TESSARINE_VERSION << "";
}

void TestCollectCli::commandLinesThatCollectNothingReadNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    // An equal request count after the run shows the command line fetched nothing. Because the
    // marketplace is shared, only the difference means anything.
    const auto requestsBefore = m_market->requestLog().size();
    // --index comes first, so every row is tested with a valid index already given.
    const Run run = runCollect(QStringList{"--index", indexUrl()} + arguments);
    QCOMPARE(run.exitCode, exitCode);
    // section(…, 0, 0) takes the first line. The next check makes sure an empty expected line
    // means no output at all, not output that merely starts with an empty line.
    QCOMPARE(QString::fromUtf8(run.out).section('\n', 0, 0), out);
    QCOMPARE(run.out.isEmpty(), out.isEmpty());
    const QStringList errLines = QString::fromUtf8(run.err).split('\n');
    QCOMPARE(errLines.value(0), err);
    QCOMPARE(run.err.isEmpty(), err.isEmpty());
    // A refusal must print the usage on the line after its reason.
    if (!err.isEmpty())
        QVERIFY2(errLines.value(1).startsWith("Usage: tessarine-collect [--index URL]"),
                 qPrintable(errLines.value(1)));
    QCOMPARE(m_market->requestLog().size(), requestsBefore);
}

void TestCollectCli::unreadableIndexPageWritesNoTable_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("reason");

    // Held for the whole test run, so the port stays refused.
    static const testing::RefusingPort refusing;
    QTest::newRow("nothing listens") << QString::fromLatin1(refusing.url())
                                     << "cannot read the flash-sale index page %1: connection refused";
    QTest::newRow("the server answers with an error page")
        << indexUrl() + "no-such-page"
        << "cannot read the flash-sale index page %1: the server answered with error 404";
    QTest::newRow("an address that is not a web address")
        << "ftp://127.0.0.1/"
        << "cannot read the flash-sale index page %1: invalid address";
    // %1 is filled with the row's own index, so the message must name the address with its markup
    // exactly as given.
    QTest::newRow("an address with markup is named as it is")
        << "<b>http://127.0.0.1/</b>"
        << "cannot read the flash-sale index page %1: invalid address";
}

void TestCollectCli::unreadableIndexPageWritesNoTable()
{
    QFETCH(QString, index);
    QFETCH(QString, reason);

    const QString output = m_folder->filePath("offers.txt");
    // Runs once to standard output and once with -o. Both must exit 3, print one message line and
    // leave standard output empty.
    for (const bool toFile : {false, true}) {
        const Run run =
            runCollect(toFile ? QStringList{"--index", index, "-o", output} : QStringList{"--index", index});
        QCOMPARE(run.exitCode, 3);
        QCOMPARE(run.err, ("tessarine-collect: " + reason.arg(index) + "\n").toUtf8());
        QCOMPARE(run.out, QByteArray());
    }
    // Checked after both runs, so the -o run must not have created even an empty file.
    QVERIFY(!QFile::exists(output));
}

void TestCollectCli::unwritableOutputLeavesNoFile_data()
{
    QTest::addColumn<QString>("output");    // below the test's folder; "" for a full standard output
    QTest::addColumn<QString>("complaint"); // how standard error begins

    QTest::newRow("a folder that does not exist") << "missing/offers.txt"
                                                  << "tessarine-collect: cannot write ";
    QTest::newRow("a name that is a folder") << "folder"
                                             << "tessarine-collect: cannot write ";
    QTest::newRow("a file below a plain file") << "file/offers.txt"
                                               << "tessarine-collect: cannot write ";
    // This row sends standard output to /dev/full, where every write fails as if the disk were
    // full.
    QTest::newRow("a full standard output") << ""
                                            << "tessarine-collect: cannot write standard output: ";
}

void TestCollectCli::unwritableOutputLeavesNoFile()
{
    QFETCH(QString, output);
    QFETCH(QString, complaint);

    // Builds what the rows name: "folder" is a directory and "file" is an empty plain file, so
    // "file/offers.txt" puts a file where a folder is needed.
    QVERIFY(QDir(m_folder->path()).mkdir("folder"));
    QFile file(m_folder->filePath("file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The snapshot includes hidden entries, so a temporary file left behind by the failed write
    // shows up in the comparison.
    const QStringList before = QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::Hidden);

    QStringList arguments{"--index", indexUrl()};
    if (!output.isEmpty())
        arguments << "-o" << m_folder->filePath(output);
    // /dev/full is given as standard output only for the row with no output path.
    const Run run = runCollect(arguments, output.isEmpty() ? "/dev/full" : QString());
    QCOMPARE(run.exitCode, 4);
    QVERIFY2(run.err.startsWith(complaint.toUtf8()), run.err.constData());
    // Exactly one newline: a single message, without the usage that refusals add.
    QCOMPARE(run.err.count('\n'), 1);
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    // NoDotAndDotDot leaves out . and .., so the row that names "folder" itself must leave it
    // empty.
    QCOMPARE(QDir(m_folder->filePath("folder")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

void TestCollectCli::unreadableFeedsWriteNoTable_data()
{
    QTest::addColumn<QByteArray>("feedPage"); // "refused", a status, or "ok"
    QTest::addColumn<int>("listingStatus");
    QTest::addColumn<QString>("reason"); // "" when the table is written

    // %1 is filled with the refused feed address, the first of the two that the index page names.
    QTest::newRow("every feed refuses the connection")
        << QByteArray("refused") << 200
        << "cannot read any of the feeds that the index page names, such as %1: connection refused";
    QTest::newRow("every feed is an error page")
        << QByteArray("500") << 200
        << "cannot read any of the feeds that the index page names, such as %1: the server answered with "
           "error 500";
    // Here both feeds read fine, so the page named is the listing page (%2) that both feed bodies
    // point to.
    QTest::newRow("the feeds are read but their listing pages are missing")
        << QByteArray("ok") << 404
        << "cannot read any of the feeds that the index page names, such as %2: the server answered with "
           "error 404";
    // An empty listing page served with 200 is not a failure: the run exits 0 and writes the file.
    QTest::newRow("feeds read with an empty listing page are a day without offers")
        << QByteArray("ok") << 200 << "";
}

void TestCollectCli::unreadableFeedsWriteNoTable()
{
    QFETCH(QByteArray, feedPage);
    QFETCH(int, listingStatus);
    QFETCH(QString, reason);

    // Kept across rows so its port stays refused; each row builds its own site.
    static const testing::RefusingPort refusing;
    LoopbackSite site;
    // A refused feed is an address on the refusing port; otherwise the feed is served by this site
    // at /feed.
    const QByteArray feed = feedPage == "refused" ? refusing.url() + "feed" : site.url("/feed");
    // The index page names two feeds, so "any of the feeds" means both must fail.
    site.setPage("/", crlfLines({feedLine(feed), feedLine(feed + "?second")}));
    // Both feeds get the same answer: a feed body that points to /list, or an error page whose
    // status is parsed from feedPage, such as "500" giving 500.
    for (const QByteArray target : {"/feed", "/feed?second"}) {
        if (feedPage == "ok")
            site.setPage(target, feedBody(site.url("/list")));
        else
            site.setPage(target, "<html>server error</html>", feedPage.toInt());
    }
    // The single listing page that both feed bodies name, served with the row's status.
    site.setPage("/list", "<html></html>", listingStatus);

    const QString output = m_folder->filePath("offers.txt");
    const Run run = runCollect({"--index", QString::fromLatin1(site.url("/")), "-o", output});
    if (reason.isEmpty()) {
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        // For the empty-listing row only the file's existence is checked, not its content.
        QVERIFY(QFile::exists(output));
        return;
    }
    QCOMPARE(run.exitCode, 3);
    // The first page that could not be read: a feed (%1) or a listing page (%2).
    const QString named = QString(reason)
                              .replace("%1", QString::fromLatin1(feed))
                              .replace("%2", QString::fromLatin1(site.url("/list")));
    QCOMPARE(run.err, ("tessarine-collect: " + named + "\n").toUtf8());
    QVERIFY(!QFile::exists(output));
}

void TestCollectCli::fileNamesAndAddressesKeepTheirBytes()
{
    LoopbackSite site;
    serveOffers(site, {GBK("纯棉T恤")});
    // "测试" in GBK, which is no UTF-8; and an address ending in the bytes FF FE.
    const QByteArray folder = QFile::encodeName(m_folder->path());
    // printf turns the octal escapes into raw bytes, giving an index ending in FF FE and a file
    // name of four non-ASCII bytes. %1 is the site's address and %2 the test's folder.
    const QString command = collectCommand("--quiet --index \"$(printf '%1\\377\\376')\" -o \"$(printf "
                                           "'%2/\\262\\342\\312\\324.txt')\"")
                                .arg(QString::fromLatin1(site.url("/")), m_folder->path());
    QProcess shell;
    // The shell, and through it the program, runs in the environment that localeEnvironment gives.
    shell.setProcessEnvironment(localeEnvironment());
    shell.start("/bin/sh", {"-c", command});
    // Waits at most 300000 ms, that is five minutes.
    QVERIFY(shell.waitForFinished(300000));
    QCOMPARE(shell.exitCode(), 3); // nothing is served at the address with FF FE
    // The fetcher sends the bytes of an address as it holds them, as the window's addresses.
    QCOMPARE(site.requests(), QList<QByteArray>{"/\xFF\xFE"});

    // The same command with the FF FE escapes removed, so the index is served and the file gets
    // written.
    shell.start("/bin/sh", {"-c", QString(command).replace("\\377\\376", "")});
    QVERIFY(shell.waitForFinished(300000));
    QCOMPARE(shell.exitCode(), 0);
    // The folder holds that one file, by its bytes (Qt would read the name as U+FFFD).
    QList<QByteArray> names;
    // POSIX readdir gives each name as raw bytes, without any decoding.
    DIR *listing = opendir(folder.constData());
    QVERIFY(listing);
    while (const dirent *entry = readdir(listing)) {
        // Skips . and .. and any hidden entry.
        if (entry->d_name[0] != '.')
            names.append(entry->d_name);
    }
    closedir(listing);
    QCOMPARE(names, QList<QByteArray>{"\xb2\xe2\xca\xd4.txt"});
    QCOMPARE(unlink((folder + "/" + names.first()).constData()), 0); // which QTemporaryDir cannot name
}

// Names as a marketplace that cuts its titles by bytes sends them, and as they read.
void TestCollectCli::namesCutByBytesKeepThemThroughEveryOutput_data()
{
    QTest::addColumn<QByteArrayList>("names");
    QTest::addColumn<QStringList>("read");

    // U+FFFD is how CSV and JSON are expected to show a byte that forms no character.
    const QString r(QChar::ReplacementCharacter);
    // The eight names line up with the eight readings by index. A stray lead byte can join the
    // next byte into another character, as the fourth reading shows.
    QTest::newRow("cut after a lead byte, unassigned bytes, a lead byte before a character or ASCII")
        << QByteArrayList{GBK("商品名称") + "\xB5",
                          "abc\x80",
                          "abc\xFF",
                          GBK("前") + "\xA1" + GBK("后"),
                          "\x81",
                          GBK("保温杯") + "\xB5 1L",
                          GBK("保温杯 500ml"),
                          "M&G"}
        << QStringList{"商品名称" + r,       "abc" + r,      "abc" + r, "前『" + r, r,
                       "保温杯" + r + " 1L", "保温杯 500ml", "M&G"};
}

void TestCollectCli::namesCutByBytesKeepThemThroughEveryOutput()
{
    QFETCH(QByteArrayList, names);
    QFETCH(QStringList, read);

    LoopbackSite site;
    serveOffers(site, names);
    const QString index = QString::fromLatin1(site.url("/"));
    // Writes one format to a file named after that format. A failed run yields empty bytes, which
    // then fail the checks below.
    const auto collected = [&](const char *format) {
        const QString output = m_folder->filePath(format);
        const Run run = runCollect({"--quiet", "--index", index, "--format", format, "-o", output});
        return run.exitCode == 0 ? readFile(output) : QByteArray();
    };
    // The text and HTML exports hold each name's bytes as they came.
    const QByteArray text = collected("txt");
    const QByteArray html = collected("html");
    for (const QByteArray &name : names) {
        // The labels are GBK and the name keeps its raw bytes between them. A failure prints the
        // name in hex.
        QVERIFY2(text.contains(GBK("  名称：") + name + GBK("  秒杀价格：")), name.toHex(' ').constData());
        // In HTML the name is expected as HtmlExport::escape renders it, between two tags.
        QVERIFY2(html.contains('>' + HtmlExport::escape(name) + '<'), name.toHex(' ').constData());
    }
    // CSV and JSON read each byte that is no character as U+FFFD, and the rest as it stands.
    const QList<QByteArray> csvLines = collected("csv").split('\n');
    // The header, one line per name, and the empty piece after the final newline: 8 names give 10.
    // Splitting works because no name here holds a line break.
    QCOMPARE(csvLines.size(), names.size() + 2);
    // trimmed drops the final newline, so 8 names give 8 lines.
    const QList<QByteArray> jsonLines = collected("json").trimmed().split('\n');
    QCOMPARE(jsonLines.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Field 1 is the name column. Splitting on commas is enough because no name here holds a
        // comma.
        QCOMPARE(QString::fromUtf8(csvLines[i + 1]).section(u',', 1, 1), read[i]);
        QCOMPARE(QJsonDocument::fromJson(jsonLines[i]).object().value("name").toString(), read[i]);
    }
    // Standard output in a UTF-8 locale: a pipe finds the names by their characters.
    const Run piped = runCollect({"--quiet", "--index", index});
    QCOMPARE(piped.exitCode, 0);
    for (const QString &name : read)
        QVERIFY2(piped.out.contains(("名称：" + name + "  秒杀价格：").toUtf8()), qPrintable(name));
}

void TestCollectCli::timeoutGivesUpWithoutWriting()
{
    // The index page answers only once the test is over: a page that never comes.
    std::mutex mutex;
    std::condition_variable released;
    bool over = false;
    LoopbackSite site;
    // Each request blocks until over is set, so the index never answers while the runs are going
    // on.
    site.setGenerator([&](const std::string &) -> std::optional<QByteArray> {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return over; });
        return QByteArray();
    });
    // Declared after site, so it runs first when the function returns, even after a failed check.
    // A request still waiting in the generator is released before site is destroyed.
    const auto release = qScopeGuard([&] {
        {
            // over is set under the lock, so a waiting generator cannot miss it between its check
            // and its wait.
            std::lock_guard lock(mutex);
            over = true;
        }
        released.notify_all();
    });
    const QString output = m_folder->filePath("offers.txt");
    // The existing content "earlier" must survive the -o run that times out.
    QFile earlier(output);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();

    for (const bool toFile : {false, true}) {
        // --timeout 1 gives each run one second.
        QStringList arguments{"--timeout", "1", "--index", QString::fromLatin1(site.url("/"))};
        if (toFile)
            arguments << "-o" << output;
        const Run run = runCollect(arguments);
        // Exit 5 and one message, matched byte for byte, including "1 seconds".
        QCOMPARE(run.exitCode, 5);
        QCOMPARE(run.err,
                 QByteArray("tessarine-collect: gave up: the run took longer than 1 seconds (--timeout)\n"));
        QCOMPARE(run.out, QByteArray());
    }
    // After both runs the file still holds exactly the seven bytes written before them.
    QCOMPARE(readFile(output), QByteArray("earlier"));
}

// Runs the cases under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(TestCollectCli)
#include "test_collectcli.moc"
