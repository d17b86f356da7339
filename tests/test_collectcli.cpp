#include "CollectFixtures.h"

#include "collect/CollectJob.h"
#include "collect/FeedTable.h"
#include "core/CancelToken.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "export/ExportFlow.h"
#include "export/ExportUi.h"
#include "tools/sample-marketplace/SampleMarketplace.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStringEncoder>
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
    void badCommandLineReadsNothing_data();
    void badCommandLineReadsNothing();
    void unreadableIndexPageWritesNoTable_data();
    void unreadableIndexPageWritesNoTable();
    void unwritableOutputLeavesNoFile_data();
    void unwritableOutputLeavesNoFile();
    void progressOnlyOnATerminal_data();
    void progressOnlyOnATerminal();
    void helpAndVersionGoToStandardOutput_data();
    void helpAndVersionGoToStandardOutput();
    void unreadableFeedsWriteNoTable_data();
    void unreadableFeedsWriteNoTable();
    void terminalShowsNamesControlCharactersVisibly_data();
    void terminalShowsNamesControlCharactersVisibly();
    void terminalShowsMessagesControlCharactersVisibly_data();
    void terminalShowsMessagesControlCharactersVisibly();
    void tableGoesOutInTheChosenEncoding_data();
    void tableGoesOutInTheChosenEncoding();
    void fileNamesAndAddressesKeepTheirBytes();
    void timeoutGivesUpWithoutWriting();
    void messagesSpeakTheLocalesLanguage_data();
    void messagesSpeakTheLocalesLanguage();

private:
    QString indexUrl() const { return QString::fromLatin1(m_market->indexUrl()); }

    std::unique_ptr<SampleMarketplace> m_market;
    std::unique_ptr<QTemporaryDir> m_folder;
};

namespace {

struct Run
{
    int exitCode = -1;
    QByteArray out, err;
};

// The environment of a user in `locale` (English unless a test asks for another language).
QProcessEnvironment localeEnvironment(const QStringList &locale = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG"})
        environment.remove(variable);
    environment.insert("LANG", "C.UTF-8");
    for (const QString &setting : locale)
        environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
    return environment;
}

// The program's exit, awaited with a deadline that only a hang reaches.
Run runCollect(const QStringList &arguments, const QString &standardOutputFile = {},
               const QStringList &locale = {})
{
    QProcess process;
    process.setProcessEnvironment(localeEnvironment(locale));
    if (!standardOutputFile.isEmpty())
        process.setStandardOutputFile(standardOutputFile);
    process.start(QStringLiteral(TESSARINE_COLLECT_PROGRAM), arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QString shellQuoted(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

// `arguments` (already quoted for the shell) after the program's name, as a shell command.
QString collectCommand(const QString &arguments)
{
    return shellQuoted(QStringLiteral(TESSARINE_COLLECT_PROGRAM)) + u' ' + arguments;
}

// What a terminal shows of a shell command run on it by script(1) (its standard output and
// error, unless the command sends them elsewhere), with the command's exit status.
Run runOnTerminal(const QString &shellCommand, const QStringList &locale = {})
{
    QProcess script;
    script.setProcessEnvironment(localeEnvironment(locale));
    script.start("script", {"-qec", shellCommand, "/dev/null"});
    if (!script.waitForFinished(300000) || script.exitStatus() != QProcess::NormalExit)
        return {};
    return {script.exitCode(), script.readAllStandardOutput(), script.readAllStandardError()};
}

// A marketplace of one feed and one listing page with offers of these names (GBK), in stock.
void serveOffers(LoopbackSite &site, const QList<QByteArray> &names)
{
    QList<QByteArray> listing;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray item = "/item/" + QByteArray::number(i) + ".htm";
        listing += offerBlockLines(offer(names[i], site.url(item)));
        site.setPage(item, itemPage("5", "1", ""));
    }
    site.setPage("/", crlfLines({feedLine(site.url("/feed"))}));
    site.setPage("/feed", feedBody(site.url("/list")));
    site.setPage("/list", crlfLines(listing));
}

class SavePathUi : public ExportUi
{
public:
    explicit SavePathUi(QString path) : m_path(std::move(path)) {}
    std::optional<Choice> askSavePath(const QByteArrayList &) override { return Choice{m_path, 0}; }
    void showMessage(const QByteArray &) override {}

private:
    QString m_path;
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The offers that the window's filter keeps, told from what the marketplace put on its pages.
using OfferFilter = std::function<bool(const SampleOffer &)>;

OfferFilter sourceIs(const char *source)
{
    return [source](const SampleOffer &offer) { return offer.source == utf8ToGbk(source); };
}

OfferFilter priceIsOneYuan(bool oneYuan)
{
    return [oneYuan](const SampleOffer &offer) { return (offer.price == GBK("￥1.00")) == oneYuan; };
}

QString text(const QByteArray &gbk)
{
    return gbkToUnicode(gbk);
}

} // namespace

void TestCollectCli::initTestCase()
{
    MarketplaceOptions options;
    options.feeds = 2;
    options.pagesPerFeed = 2;
    options.offersPerPage = 5;
    options.now = QDateTime(QDate(2014, 6, 6), QTime(9, 54, 40));
    m_market = std::make_unique<SampleMarketplace>(options);
    QVERIFY(m_market->start());
}

void TestCollectCli::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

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
    QTest::newRow("without options it is the window's text export, on standard output")
        << QStringList{} << false << 0 << 0 << text << false;
    QTest::newRow("txt written with -o over a longer file is the text export alone")
        << QStringList{"--format", "txt"} << false << 0 << 0 << text << true;
    QTest::newRow("html is the window's HTML export")
        << QStringList{"--format=html"} << false << 0 << 0 << html << false;
    QTest::newRow("html with a source is the export of the window filtered by that source")
        << QStringList{"--format", "html", "--source", "天猫", "-o"} << true << 2 << 0 << html << true;
    QTest::newRow("txt with a price is the export of the window filtered by that price")
        << QStringList{"--price=非1元秒杀"} << false << 0 << 2 << text << false;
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
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    window.sourceChecked = sourceChecked;
    window.source = source;
    window.priceChecked = !sourceChecked;
    window.price = price;
    const CancelToken cancel;
    CollectJob(table, feeds, window, cancel, m_market->indexUrl()).run();
    QVERIFY(table.rowCount() > 2);
    const QString exported = m_folder->filePath("window-export");
    SavePathUi ui(exported);
    ExportFlow flow(table, ui);
    flow.run({format});
    flow.waitUntilDone();

    const QString output = m_folder->filePath("table");
    QStringList arguments = options;
    arguments << "--index" << indexUrl();
    if (toFile) {
        QFile old(output);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(1 << 20, 'x'));
        old.close();
        if (arguments.contains("-o"))
            arguments.insert(arguments.indexOf("-o") + 1, output);
        else
            arguments << "-o" << output;
    }
    const Run run = runCollect(arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(toFile ? readFile(output) : run.out, readFile(exported));
    if (toFile)
        QCOMPARE(run.out, QByteArray());
}

void TestCollectCli::jsonLinesHoldTheFilteredOffers_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<OfferFilter>("kept");

    const OfferFilter every = [](const SampleOffer &) { return true; };
    QTest::newRow("without a filter every offer is there") << QStringList{} << every;
    QTest::newRow("source 全部 keeps every offer") << QStringList{"--source", "全部"} << every;
    QTest::newRow("price 全部 keeps every offer") << QStringList{"--price", "全部"} << every;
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

    const Run run = runCollect(options + QStringList{"--format", "json", "--index", indexUrl()});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.isEmpty() || run.out.endsWith('\n'));
    QList<QJsonObject> rows;
    for (const QByteArray &line : run.out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        QVERIFY2(document.isObject(), qPrintable(error.errorString() + ": " + line));
        rows.append(document.object());
    }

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
        QCOMPARE(object.value("mobile"), QJsonValue(offer.mobile));
        QCOMPARE(object.value("stock").toString(), text(offer.stock));
        QCOMPARE(object.value("picture").toString(), text(offer.pictureUrl));
        QCOMPARE(object.value("qrcode").toString(), text(offer.qrcodeUrl));
    }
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
    reader.start("/usr/bin/python3", {"-c",
                                      "import csv, json, sys\n"
                                      "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                      "    print(json.dumps(list(csv.reader(f))))",
                                      output});
    QVERIFY(reader.waitForFinished(120000));
    QCOMPARE(reader.exitCode(), 0);
    const QJsonArray read = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();

    QJsonArray expected{QJsonArray{"时间", "名称", "价格", "来源", "手机秒杀", "总库存", "地址"}};
    for (const SampleOffer &offer : m_market->offers())
        expected.append(QJsonArray{text(offer.startTime), text(offer.name), text(offer.price),
                                   text(offer.source), offer.mobile ? "是" : "", text(offer.stock),
                                   text(offer.itemUrl)});
    QCOMPARE(read, expected);
}

void TestCollectCli::badCommandLineReadsNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");

    QTest::newRow("an unknown option") << QStringList{"--frmat", "csv"} << "Unknown option 'frmat'.";
    QTest::newRow("a source together with a price") << QStringList{"--source", "天猫", "--price", "1元秒杀"}
                                                    << "--source and --price cannot be used together";
    QTest::newRow("a source the window does not list")
        << QStringList{"--source=京东"}
        << "invalid value '京东' for --source (one of: 全部, 淘宝网, 天猫, 聚划算, 淘金币)";
    QTest::newRow("a format there is not")
        << QStringList{"--format", "xml"}
        << "invalid value 'xml' for --format (one of: txt, html, csv, json)";
    QTest::newRow("-o without a file") << QStringList{"-o"} << "Missing value after '-o'.";
    QTest::newRow("a timeout of no seconds")
        << QStringList{"--timeout", "0"}
        << "invalid value '0' for --timeout (a whole number of seconds, 1 or more)";
    QTest::newRow("a timeout that is no number")
        << QStringList{"--timeout=soon"}
        << "invalid value 'soon' for --timeout (a whole number of seconds, 1 or more)";
    QTest::newRow("an encoding there is not") << QStringList{"--encoding", "latin1"}
                                              << "invalid value 'latin1' for --encoding (one of: gbk, utf-8)";
    QTest::newRow("an argument that is no option")
        << QStringList{"offers.txt"} << "unexpected argument 'offers.txt'";
}

void TestCollectCli::badCommandLineReadsNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);

    const auto requestsBefore = m_market->requestLog().size();
    const Run run = runCollect(QStringList{"--index", indexUrl()} + arguments);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    const QStringList lines = QString::fromUtf8(run.err).split('\n');
    QCOMPARE(lines.value(0), "tessarine-collect: " + reason);
    QVERIFY2(lines.value(1).startsWith("Usage: tessarine-collect [--index URL]"), qPrintable(lines.value(1)));
    QCOMPARE(m_market->requestLog().size(), requestsBefore);
}

void TestCollectCli::unreadableIndexPageWritesNoTable_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("reason");

    // Held for the whole test run, so the port stays refused.
    static const testing::RefusingPort refusing;
    QTest::newRow("nothing listens") << QString::fromLatin1(refusing.url())
                                     << "cannot read the flash-sale index page: connection refused";
    QTest::newRow("the server answers with an error page")
        << indexUrl() + "no-such-page"
        << "cannot read the flash-sale index page: the server answered with error 404";
    QTest::newRow("an address that is not a web address")
        << "ftp://127.0.0.1/"
        << "cannot read the flash-sale index page: invalid address";
}

void TestCollectCli::unreadableIndexPageWritesNoTable()
{
    QFETCH(QString, index);
    QFETCH(QString, reason);

    const QString output = m_folder->filePath("offers.txt");
    for (const bool toFile : {false, true}) {
        const Run run =
            runCollect(toFile ? QStringList{"--index", index, "-o", output} : QStringList{"--index", index});
        QCOMPARE(run.exitCode, 3);
        QCOMPARE(run.err, ("tessarine-collect: " + reason + "\n").toUtf8());
        QCOMPARE(run.out, QByteArray());
    }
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
    QTest::newRow("a full standard output") << ""
                                            << "tessarine-collect: cannot write standard output: ";
}

void TestCollectCli::unwritableOutputLeavesNoFile()
{
    QFETCH(QString, output);
    QFETCH(QString, complaint);

    QVERIFY(QDir(m_folder->path()).mkdir("folder"));
    QFile file(m_folder->filePath("file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QStringList before = QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::Hidden);

    QStringList arguments{"--index", indexUrl()};
    if (!output.isEmpty())
        arguments << "-o" << m_folder->filePath(output);
    const Run run = runCollect(arguments, output.isEmpty() ? "/dev/full" : QString());
    QCOMPARE(run.exitCode, 4);
    QVERIFY2(run.err.startsWith(complaint.toUtf8()), run.err.constData());
    QCOMPARE(run.err.count('\n'), 1);
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    QCOMPARE(QDir(m_folder->filePath("folder")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

void TestCollectCli::progressOnlyOnATerminal_data()
{
    QTest::addColumn<QString>("quiet");
    QTest::addColumn<bool>("shown");

    QTest::newRow("a terminal shows one line that ends with the figures") << "" << true;
    QTest::newRow("--quiet shows nothing on a terminal") << "--quiet" << false;
}

void TestCollectCli::progressOnlyOnATerminal()
{
    QFETCH(QString, quiet);
    QFETCH(bool, shown);

    // script(1) gives the program a terminal; its standard output goes to a file, so what the
    // terminal shows is standard error alone.
    const QString output = m_folder->filePath("offers.json");
    const Run run = runOnTerminal(collectCommand(
        QStringLiteral("--index '%1' --format json %2 > '%3'").arg(indexUrl(), quiet, output)));
    QCOMPARE(run.exitCode, 0);
    const QByteArray terminal = run.out;
    QCOMPARE(readFile(output).count('\n'), m_market->offerCount());
    if (!shown) {
        QCOMPARE(terminal, QByteArray());
        return;
    }
    // Each redraw returns to the line's start; the last one keeps the final figures.
    QVERIFY2(terminal.startsWith('\r') && terminal.endsWith('\n'), terminal.constData());
    QCOMPARE(terminal.count('\n'), 1);
    const QByteArray last = terminal.mid(terminal.lastIndexOf('\r', terminal.size() - 3) + 1);
    const QByteArray found = " pages read, " + QByteArray::number(m_market->offerCount()) + " offers found, ";
    QVERIFY2(last.contains(found) && last.contains(" elapsed"), last.constData());
}

void TestCollectCli::helpAndVersionGoToStandardOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("firstLine");

    QTest::newRow("--help") << QStringList{"--help"}
                            << "Usage: tessarine-collect [--index URL] [--source "
                               "淘宝网|天猫|聚划算|淘金币 | --price 1元秒杀|非1元秒杀] "
                               "[--format txt|html|csv|json] [--encoding gbk|utf-8] [-o FILE] "
                               "[--timeout SECONDS] [--quiet]";
    QTest::newRow("--help among other options")
        << QStringList{"--format", "csv", "--help"}
        << "Usage: tessarine-collect [--index URL] [--source "
           "淘宝网|天猫|聚划算|淘金币 | --price 1元秒杀|非1元秒杀] "
           "[--format txt|html|csv|json] [--encoding gbk|utf-8] [-o FILE] "
           "[--timeout SECONDS] [--quiet]";
    QTest::newRow("--version") << QStringList{"--version"}
                               << "tessarine-collect (Tessarine) " TESSARINE_VERSION;
}

void TestCollectCli::helpAndVersionGoToStandardOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstLine);

    const auto requestsBefore = m_market->requestLog().size();
    const Run run = runCollect(QStringList{"--index", indexUrl()} + arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(QString::fromUtf8(run.out).section('\n', 0, 0), firstLine);
    QCOMPARE(m_market->requestLog().size(), requestsBefore);
}

void TestCollectCli::unreadableFeedsWriteNoTable_data()
{
    QTest::addColumn<QByteArray>("feedPage"); // "refused", a status, or "ok"
    QTest::addColumn<int>("listingStatus");
    QTest::addColumn<QString>("reason"); // "" when the table is written

    QTest::newRow("every feed refuses the connection")
        << QByteArray("refused") << 200
        << "cannot read any of the feeds that the index page names: connection refused";
    QTest::newRow("every feed is an error page")
        << QByteArray("500") << 200
        << "cannot read any of the feeds that the index page names: the server answered with error 500";
    QTest::newRow("the feeds are read but their listing pages are missing")
        << QByteArray("ok") << 404
        << "cannot read any of the feeds that the index page names: the server answered with error 404";
    QTest::newRow("feeds read with an empty listing page are a day without offers")
        << QByteArray("ok") << 200 << "";
}

void TestCollectCli::unreadableFeedsWriteNoTable()
{
    QFETCH(QByteArray, feedPage);
    QFETCH(int, listingStatus);
    QFETCH(QString, reason);

    static const testing::RefusingPort refusing;
    LoopbackSite site;
    const QByteArray feed = feedPage == "refused" ? refusing.url() + "feed" : site.url("/feed");
    site.setPage("/", crlfLines({feedLine(feed), feedLine(feed + "?second")}));
    for (const QByteArray target : {"/feed", "/feed?second"}) {
        if (feedPage == "ok")
            site.setPage(target, feedBody(site.url("/list")));
        else
            site.setPage(target, "<html>server error</html>", feedPage.toInt());
    }
    site.setPage("/list", "<html></html>", listingStatus);

    const QString output = m_folder->filePath("offers.txt");
    const Run run = runCollect({"--index", QString::fromLatin1(site.url("/")), "-o", output});
    if (reason.isEmpty()) {
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        QVERIFY(QFile::exists(output));
        return;
    }
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.err, ("tessarine-collect: " + reason + "\n").toUtf8());
    QVERIFY(!QFile::exists(output));
}

void TestCollectCli::terminalShowsNamesControlCharactersVisibly_data()
{
    QTest::addColumn<QByteArray>("name"); // as the marketplace sends it
    QTest::addColumn<QString>("shown");   // as the terminal shows it

    QTest::newRow("a colour sequence shows its escape as ^[")
        << QByteArray("\x1b[31m") + GBK("红色") + "\x1b[0m"
        << "^[[31m红色^[[0m";
    QTest::newRow("a title sequence shows its escape and its bell")
        << QByteArray("\x1b]0;owned\x07") + GBK("标题") << "^[]0;owned^G标题";
    QTest::newRow("a clipboard sequence ended by ESC backslash")
        << QByteArray("\x1b]52;c;ZWNobyBoaQ==\x1b\\") << "^[]52;c;ZWNobyBoaQ==^[\\";
    QTest::newRow("a lone carriage return cannot rewrite the line") << QByteArray("abc\rdef") << "abc^Mdef";
    QTest::newRow("backspace and delete are shown") << QByteArray("a\bb\x7f") << "a^Hb^?";
    QTest::newRow("a tab stays a tab") << QByteArray("a\tb") << "a\tb";
}

void TestCollectCli::terminalShowsNamesControlCharactersVisibly()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);

    LoopbackSite site;
    serveOffers(site, {name});
    const QString index = shellQuoted(QString::fromLatin1(site.url("/")));
    for (const char *format : {"txt", "html", "csv", "json"}) {
        // Standard output is the terminal; what the program writes there is the table alone.
        const Run terminal = runOnTerminal(
            collectCommand("--quiet --format " + QString::fromLatin1(format) + " --index " + index));
        QCOMPARE(terminal.exitCode, 0);
        QVERIFY2(!terminal.out.contains('\x1b') && !terminal.out.contains('\x07'), terminal.out.constData());
        const QString text = QString::fromUtf8(terminal.out);
        if (QByteArrayView(format) == "json") // JSON escapes controls itself: \u001b
            QVERIFY2(!text.contains(u'\x1b'), qPrintable(text));
        else
            QVERIFY2(text.contains(shown), qPrintable(text));
    }
    // To a pipe the table is the window's export, byte for byte.
    const Run piped = runCollect({"--index", QString::fromLatin1(site.url("/"))});
    QCOMPARE(piped.exitCode, 0);
    QVERIFY(piped.out.contains(GBK("  名称：") + name + GBK("  秒杀价格：")));
}

void TestCollectCli::terminalShowsMessagesControlCharactersVisibly_data()
{
    QTest::addColumn<QString>("arguments"); // quoted for the shell, printf making the bytes; %1 the index
    QTest::addColumn<QString>("shown");     // %1: the test's folder

    QTest::newRow("an escape in an argument that is no option")
        << "\"$(printf 'x\\033[2Jy')\""
        << "tessarine-collect: unexpected argument 'x^[[2Jy'";
    QTest::newRow("a C1 control character (CSI) in an argument")
        << "\"$(printf 'x\\302\\233' )2J\""
        << "tessarine-collect: unexpected argument 'x\\u009b2J'";
    QTest::newRow("bytes that are no character are shown by their values")
        << "\"$(printf 'x\\377\\233y')\""
        << "tessarine-collect: unexpected argument 'x\\xff\\x9by'";
    QTest::newRow("a file name with an escape in the reason of a failed write")
        << "--index '%1' -o \"$(printf '%2/\\033]0;t\\007/offers.txt')\""
        << "tessarine-collect: cannot write %1/^[]0;t^G/offers.txt: no such folder";
}

void TestCollectCli::terminalShowsMessagesControlCharactersVisibly()
{
    QFETCH(QString, arguments);
    QFETCH(QString, shown);

    // Standard output goes to a file: the terminal shows standard error alone.
    const QString output = m_folder->filePath("out");
    const Run terminal = runOnTerminal(
        collectCommand(QString(arguments).replace("%1", indexUrl()).replace("%2", m_folder->path())) +
        " --quiet > " + shellQuoted(output));
    QVERIFY(terminal.exitCode == 2 || terminal.exitCode == 4);
    const QByteArray firstLine = terminal.out.left(terminal.out.indexOf('\n'));
    QCOMPARE(QString::fromUtf8(firstLine).remove(u'\r'), QString(shown).replace("%1", m_folder->path()));
    QVERIFY(!terminal.out.contains('\x1b') && !terminal.out.contains('\x07') &&
            !terminal.out.contains("\xc2\x9b"));
}

void TestCollectCli::tableGoesOutInTheChosenEncoding_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<QByteArray>("encoding"); // of what comes out; the export's own is GBK for txt and html

    const ExportFormat text = ExportFormat::Text;
    QTest::newRow("a UTF-8 terminal gets the text in UTF-8") << "" << true << text << QByteArray("UTF-8");
    QTest::newRow("a UTF-8 terminal gets the HTML in UTF-8")
        << "--format html" << true << ExportFormat::Html << QByteArray("UTF-8");
    QTest::newRow("--encoding gbk gives a terminal the window's GBK")
        << "--encoding gbk" << true << text << QByteArray("GBK");
    QTest::newRow("--encoding utf-8 gives a pipe UTF-8")
        << "--encoding utf-8" << false << text << QByteArray("UTF-8");
    QTest::newRow("--encoding UTF-8 gives a file UTF-8 HTML")
        << "--encoding UTF-8 --format html -o" << false << ExportFormat::Html << QByteArray("UTF-8");
    QTest::newRow("--encoding gbk gives a pipe CSV in GBK without the byte order mark")
        << "--encoding gbk --format csv" << false << ExportFormat::Csv << QByteArray("GBK");
}

void TestCollectCli::tableGoesOutInTheChosenEncoding()
{
    QFETCH(QString, options);
    QFETCH(bool, terminal);
    QFETCH(ExportFormat, format);
    QFETCH(QByteArray, encoding);

    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    CollectJob(table, feeds, window, cancel, m_market->indexUrl()).run();
    const QString exported = m_folder->filePath("window-export");
    SavePathUi ui(exported);
    ExportFlow flow(table, ui);
    flow.run({format});
    flow.waitUntilDone();
    QString expected = format == ExportFormat::Csv ? QString::fromUtf8(readFile(exported))
                                                   : gbkToUnicode(readFile(exported));
    if (encoding != "UTF-8")
        expected.remove(u'\xFEFF');

    const QString output = m_folder->filePath("table");
    QString arguments = options + " --quiet --index " + shellQuoted(indexUrl());
    if (options.endsWith("-o"))
        arguments.replace(" -o ", " -o " + shellQuoted(output) + u' ');
    QByteArray out;
    if (terminal) {
        const Run run = runOnTerminal(collectCommand(arguments));
        QCOMPARE(run.exitCode, 0);
        // The terminal ends its lines with CR LF whatever was written.
        out = QByteArray(run.out).replace("\r", "");
        expected.remove(u'\r');
    } else {
        QProcess shell;
        shell.setProcessEnvironment(localeEnvironment());
        shell.start("/bin/sh", {"-c", collectCommand(arguments)});
        QVERIFY(shell.waitForFinished(300000));
        QCOMPARE(shell.exitCode(), 0);
        out = options.endsWith("-o") ? readFile(output) : shell.readAllStandardOutput();
    }
    QStringEncoder encoder(encoding.constData());
    QCOMPARE(out, QByteArray(encoder.encode(expected)));
}

void TestCollectCli::fileNamesAndAddressesKeepTheirBytes()
{
    LoopbackSite site;
    serveOffers(site, {GBK("纯棉T恤")});
    // "测试" in GBK, which is no UTF-8; and an address ending in the bytes FF FE.
    const QByteArray folder = QFile::encodeName(m_folder->path());
    const QString command = collectCommand("--quiet --index \"$(printf '%1\\377\\376')\" -o \"$(printf "
                                           "'%2/\\262\\342\\312\\324.txt')\"")
                                .arg(QString::fromLatin1(site.url("/")), m_folder->path());
    QProcess shell;
    shell.setProcessEnvironment(localeEnvironment());
    shell.start("/bin/sh", {"-c", command});
    QVERIFY(shell.waitForFinished(300000));
    QCOMPARE(shell.exitCode(), 3); // nothing is served at the address with FF FE
    // The fetcher sends the bytes of an address as it holds them, as the window's addresses.
    QCOMPARE(site.requests(), QList<QByteArray>{"/\xFF\xFE"});

    shell.start("/bin/sh", {"-c", QString(command).replace("\\377\\376", "")});
    QVERIFY(shell.waitForFinished(300000));
    QCOMPARE(shell.exitCode(), 0);
    // The folder holds that one file, by its bytes (Qt would read the name as U+FFFD).
    QList<QByteArray> names;
    DIR *listing = opendir(folder.constData());
    QVERIFY(listing);
    while (const dirent *entry = readdir(listing)) {
        if (entry->d_name[0] != '.')
            names.append(entry->d_name);
    }
    closedir(listing);
    QCOMPARE(names, QList<QByteArray>{"\xb2\xe2\xca\xd4.txt"});
    QCOMPARE(unlink((folder + "/" + names.first()).constData()), 0); // which QTemporaryDir cannot name
}

void TestCollectCli::timeoutGivesUpWithoutWriting()
{
    // The index page answers only once the test is over: a page that never comes.
    std::mutex mutex;
    std::condition_variable released;
    bool over = false;
    LoopbackSite site;
    site.setGenerator([&](const std::string &) -> std::optional<QByteArray> {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return over; });
        return QByteArray();
    });
    const auto release = qScopeGuard([&] {
        {
            std::lock_guard lock(mutex);
            over = true;
        }
        released.notify_all();
    });
    const QString output = m_folder->filePath("offers.txt");
    QFile earlier(output);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();

    for (const bool toFile : {false, true}) {
        QStringList arguments{"--timeout", "1", "--index", QString::fromLatin1(site.url("/"))};
        if (toFile)
            arguments << "-o" << output;
        const Run run = runCollect(arguments);
        QCOMPARE(run.exitCode, 5);
        QCOMPARE(run.err,
                 QByteArray("tessarine-collect: gave up: the run took longer than 1 seconds (--timeout)\n"));
        QCOMPARE(run.out, QByteArray());
    }
    QCOMPARE(readFile(output), QByteArray("earlier"));
}

void TestCollectCli::messagesSpeakTheLocalesLanguage_data()
{
    QTest::addColumn<QStringList>("locale");
    QTest::addColumn<QStringList>("arguments");  // "%1": the test's folder; "%2": a refusing address
    QTest::addColumn<QString>("standardOutput"); // "/dev/full" for a full one
    QTest::addColumn<QString>("firstLine");      // of standard error, or of standard output for --help

    const QStringList chinese{"LANG=zh_CN.UTF-8"};
    const QStringList badSource{"--source", "京东"};
    QTest::newRow("English without a locale") << QStringList{} << badSource << QString()
                                              << "tessarine-collect: invalid value '京东' for --source (one "
                                                 "of: 全部, 淘宝网, 天猫, 聚划算, 淘金币)";
    QTest::newRow("Chinese under zh_CN")
        << chinese << badSource << QString()
        << "tessarine-collect: --source 的值“京东”无效（可选：全部, 淘宝网, 天猫, 聚划算, 淘金币）";
    QTest::newRow("Chinese under zh_TW")
        << QStringList{"LANG=zh_TW.UTF-8"} << badSource << QString()
        << "tessarine-collect: --source 的值“京东”无效（可选：全部, 淘宝网, 天猫, 聚划算, 淘金币）";
    QTest::newRow("LC_MESSAGES before LANG")
        << QStringList{"LANG=en_US.UTF-8", "LC_MESSAGES=zh_CN.UTF-8"} << badSource << QString()
        << "tessarine-collect: --source 的值“京东”无效（可选：全部, 淘宝网, 天猫, 聚划算, 淘金币）";
    QTest::newRow("LC_ALL before LC_MESSAGES")
        << QStringList{"LC_ALL=C.UTF-8", "LC_MESSAGES=zh_CN.UTF-8"} << badSource << QString()
        << "tessarine-collect: invalid value '京东' for --source (one of: 全部, 淘宝网, 天猫, 聚划算, "
           "淘金币)";
    QTest::newRow("LANGUAGE before the others")
        << QStringList{"LANG=zh_CN.UTF-8", "LANGUAGE=en_GB:zh_CN"} << badSource << QString()
        << "tessarine-collect: invalid value '京东' for --source (one of: 全部, 淘宝网, 天猫, 聚划算, "
           "淘金币)";
    QTest::newRow("an unknown option in Chinese, in Qt's own words")
        << chinese << QStringList{"--frmat"} << QString() << "tessarine-collect: 未知选项“frmat”。";
    QTest::newRow("an unreadable index page in Chinese")
        << chinese << QStringList{"--index", "%2"} << QString()
        << "tessarine-collect: 无法读取秒杀首页：连接被拒绝";
    QTest::newRow("a folder that does not exist in Chinese")
        << chinese << QStringList{"-o", "%1/missing/offers.txt"} << QString()
        << "tessarine-collect: 无法写入 %1/missing/offers.txt：文件夹不存在";
    QTest::newRow("a full standard output in English")
        << QStringList{} << QStringList{} << "/dev/full"
        << "tessarine-collect: cannot write standard output: disk full";
    QTest::newRow("a full standard output in Chinese") << chinese << QStringList{} << "/dev/full"
                                                       << "tessarine-collect: 无法写入标准输出：磁盘已满";
    QTest::newRow("the help in Chinese")
        << chinese << QStringList{"--help"} << QString()
        << "用法：tessarine-collect [--index URL] [--source 淘宝网|天猫|聚划算|淘金币 | --price "
           "1元秒杀|非1元秒杀] "
           "[--format txt|html|csv|json] [--encoding gbk|utf-8] [-o FILE] [--timeout SECONDS] [--quiet]";
}

void TestCollectCli::messagesSpeakTheLocalesLanguage()
{
    QFETCH(QStringList, locale);
    QFETCH(QStringList, arguments);
    QFETCH(QString, standardOutput);
    QFETCH(QString, firstLine);

    static const testing::RefusingPort refusing;
    const QString refused = QString::fromLatin1(refusing.url());
    QStringList filled{"--index", indexUrl()};
    for (const QString &argument : arguments)
        filled << QString(argument).replace("%1", m_folder->path()).replace("%2", refused);
    const Run run = runCollect(filled, standardOutput, locale);
    const QByteArray &shown = arguments.contains("--help") ? run.out : run.err;
    QCOMPARE(QString::fromUtf8(shown).section(u'\n', 0, 0),
             QString(firstLine).replace("%1", m_folder->path()));
}

QTEST_GUILESS_MAIN(TestCollectCli)
#include "test_collectcli.moc"
