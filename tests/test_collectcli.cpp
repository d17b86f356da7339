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
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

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
    void progressOnlyOnATerminal_data();
    void progressOnlyOnATerminal();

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

// The program's exit, awaited with a deadline that only a hang reaches.
Run runCollect(const QStringList &arguments, const QString &standardOutputFile = {})
{
    QProcess process;
    if (!standardOutputFile.isEmpty())
        process.setStandardOutputFile(standardOutputFile);
    process.start(QStringLiteral(TESSARINE_COLLECT_PROGRAM), arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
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

void TestCollectCli::commandLinesThatCollectNothingReadNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // the first line of standard output, none when empty
    QTest::addColumn<QString>("err"); // the first line of standard error, the usage after it
    const QString usage =
        "Usage: tessarine-collect [--index URL] [--source 淘宝网|天猫|聚划算|淘金币 | --price "
        "1元秒杀|非1元秒杀] [--format txt|html|csv|json] [-o FILE] [--quiet]";
    auto refused = [](const QString &reason) { return "tessarine-collect: " + reason; };

    QTest::newRow("an unknown option is refused")
        << QStringList{"--frmat", "csv"} << 2 << "" << refused("Unknown option 'frmat'.");
    QTest::newRow("a source together with a price is refused")
        << QStringList{"--source", "天猫", "--price", "1元秒杀"} << 2 << ""
        << refused("--source and --price cannot be used together");
    QTest::newRow("a source the window does not list is refused")
        << QStringList{"--source=京东"} << 2 << ""
        << refused("invalid value '京东' for --source (one of: 全部, 淘宝网, 天猫, 聚划算, 淘金币)");
    QTest::newRow("a format there is not is refused")
        << QStringList{"--format", "xml"} << 2 << ""
        << refused("invalid value 'xml' for --format (one of: txt, html, csv, json)");
    QTest::newRow("-o without a file is refused")
        << QStringList{"-o"} << 2 << "" << refused("Missing value after '-o'.");
    QTest::newRow("an argument that is no option is refused")
        << QStringList{"offers.txt"} << 2 << "" << refused("unexpected argument 'offers.txt'");
    QTest::newRow("--help prints the usage") << QStringList{"--help"} << 0 << usage << "";
    QTest::newRow("--help among other options prints the usage")
        << QStringList{"--format", "csv", "--help"} << 0 << usage << "";
    QTest::newRow("--version prints the version")
        << QStringList{"--version"} << 0 << "tessarine-collect (Tessarine) " TESSARINE_VERSION << "";
}

void TestCollectCli::commandLinesThatCollectNothingReadNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    const auto requestsBefore = m_market->requestLog().size();
    const Run run = runCollect(QStringList{"--index", indexUrl()} + arguments);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(QString::fromUtf8(run.out).section('\n', 0, 0), out);
    QCOMPARE(run.out.isEmpty(), out.isEmpty());
    const QStringList errLines = QString::fromUtf8(run.err).split('\n');
    QCOMPARE(errLines.value(0), err);
    QCOMPARE(run.err.isEmpty(), err.isEmpty());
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
    QTest::newRow("nothing listens") << QString::fromLatin1(refusing.url()) << "无法读取秒杀首页：连接被拒绝";
    QTest::newRow("the server answers with an error page") << indexUrl() + "no-such-page"
                                                           << "无法读取秒杀首页：服务器返回错误 404";
    QTest::newRow("an address that is not a web address") << "ftp://127.0.0.1/"
                                                          << "无法读取秒杀首页：地址无效";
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
    const QString command = QStringLiteral("'%1' --index '%2' --format json %3 > '%4'")
                                .arg(QStringLiteral(TESSARINE_COLLECT_PROGRAM), indexUrl(), quiet, output);
    QProcess script;
    script.start("script", {"-qec", command, "/dev/null"});
    QVERIFY(script.waitForFinished(300000));
    QCOMPARE(script.exitCode(), 0);
    const QByteArray terminal = script.readAllStandardOutput();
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

QTEST_GUILESS_MAIN(TestCollectCli)
#include "test_collectcli.moc"
