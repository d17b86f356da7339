/*
 * Checks tessarine-collect where a person reads it. That means on a terminal given by
 * runOnTerminal, through a shell in the environment from localeEnvironment, and under LANG,
 * LC_MESSAGES, LC_ALL and LANGUAGE settings. initTestCase starts the marketplace once, and init
 * gives each case a fresh folder. The terminal cases check that control bytes in names and in
 * messages reach the screen only in caret or backslash forms. The encoding case compares output
 * bytes with the window's export re-encoded, and the language case compares one message line.
 */
#include "CollectCliRuns.h"

#include "core/Gbk.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// tessarine-collect as people read it: on a terminal, where no name may drive the terminal, in
// the locale's encoding and in the locale's language.
class TestCollectCliConsole : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void progressOnlyOnATerminal_data();
    void progressOnlyOnATerminal();
    void terminalShowsNamesControlCharactersVisibly_data();
    void terminalShowsNamesControlCharactersVisibly();
    void terminalShowsMessagesControlCharactersVisibly_data();
    void terminalShowsMessagesControlCharactersVisibly();
    void tableGoesOutInTheChosenEncoding_data();
    void tableGoesOutInTheChosenEncoding();
    void messagesSpeakTheLocalesLanguage_data();
    void messagesSpeakTheLocalesLanguage();

private:
    // Latin-1 keeps each byte of the address as one character.
    QString indexUrl() const { return QString::fromLatin1(m_market->indexUrl()); }

    // Started once and shared by every case; offerCount gives the number each table must reach.
    std::unique_ptr<SampleMarketplace> m_market;
    // Replaced before each case by init.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestCollectCliConsole::initTestCase()
{
    m_market = smallMarketplace();
    QVERIFY(m_market->start());
}

void TestCollectCliConsole::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestCollectCliConsole::progressOnlyOnATerminal_data()
{
    QTest::addColumn<QString>("quiet");
    QTest::addColumn<bool>("shown");

    // An empty quiet value leaves the %2 slot of the command blank.
    QTest::newRow("a terminal shows one line that ends with the figures") << "" << true;
    QTest::newRow("--quiet shows nothing on a terminal") << "--quiet" << false;
}

void TestCollectCliConsole::progressOnlyOnATerminal()
{
    QFETCH(QString, quiet);
    QFETCH(bool, shown);

    // script(1) gives the program a terminal; its standard output goes to a file, so what the
    // terminal shows is standard error alone.
    const QString output = m_folder->filePath("offers.json");
    // %2 is empty or --quiet. The index and the output path are single-quoted for the shell.
    const Run run = runOnTerminal(collectCommand(
        QStringLiteral("--index '%1' --format json %2 > '%3'").arg(indexUrl(), quiet, output)));
    QCOMPARE(run.exitCode, 0);
    const QByteArray terminal = run.out;
    // One JSON line per offer, so the table is whole whether or not progress was shown.
    QCOMPARE(readFile(output).count('\n'), m_market->offerCount());
    if (!shown) {
        QCOMPARE(terminal, QByteArray());
        return;
    }
    // Each redraw returns to the line's start; the last one keeps the final figures.
    QVERIFY2(terminal.startsWith('\r') && terminal.endsWith('\n'), terminal.constData());
    QCOMPARE(terminal.count('\n'), 1);
    // The terminal ends the output with CR LF, at size - 2 and size - 1. Searching back from size
    // - 3 skips that CR, so last is the final redraw.
    const QByteArray last = terminal.mid(terminal.lastIndexOf('\r', terminal.size() - 3) + 1);
    // The final figures must carry the marketplace's exact offer count between the two labels.
    const QByteArray found = " pages read, " + QByteArray::number(m_market->offerCount()) + " offers found, ";
    QVERIFY2(last.contains(found) && last.contains(" elapsed"), last.constData());
}

void TestCollectCliConsole::terminalShowsNamesControlCharactersVisibly_data()
{
    QTest::addColumn<QByteArray>("name"); // as the marketplace sends it
    QTest::addColumn<QString>("shown");   // as the terminal shows it

    // ESC appears in caret form as ^[, and BEL in the next row as ^G.
    QTest::newRow("a colour sequence shows its escape as ^[")
        << QByteArray("\x1b[31m") + GBK("红色") + "\x1b[0m"
        << "^[[31m红色^[[0m";
    QTest::newRow("a title sequence shows its escape and its bell")
        << QByteArray("\x1b]0;owned\x07") + GBK("标题") << "^[]0;owned^G标题";
    QTest::newRow("a clipboard sequence ended by ESC backslash")
        << QByteArray("\x1b]52;c;ZWNobyBoaQ==\x1b\\") << "^[]52;c;ZWNobyBoaQ==^[\\";
    QTest::newRow("a lone carriage return cannot rewrite the line") << QByteArray("abc\rdef") << "abc^Mdef";
    // Backspace shows as ^H and DEL (0x7f) as ^?.
    QTest::newRow("backspace and delete are shown") << QByteArray("a\bb\x7f") << "a^Hb^?";
    // Tab is the one control character left as it is.
    QTest::newRow("a tab stays a tab") << QByteArray("a\tb") << "a\tb";
}

void TestCollectCliConsole::terminalShowsNamesControlCharactersVisibly()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);

    LoopbackSite site;
    serveOffers(site, {name});
    // Quoted because the address goes into a shell command line.
    const QString index = shellQuoted(QString::fromLatin1(site.url("/")));
    // The terminal is standard output, or what -o names; the program writes the table alone there.
    for (const QString destination : {"--format txt", "--format html", "--format csv", "--format json",
                                      "-o /dev/stdout", "-o /dev/tty"}) {
        const Run terminal = runOnTerminal(collectCommand("--quiet " + destination + " --index " + index));
        QCOMPARE(terminal.exitCode, 0);
        // In no format may ESC or BEL reach the terminal.
        QVERIFY2(!terminal.out.contains('\x1b') && !terminal.out.contains('\x07'), terminal.out.constData());
        // JSON escapes control characters itself (\u001b), but for DEL.
        if (!destination.endsWith("json"))
            QVERIFY2(QString::fromUtf8(terminal.out).contains(shown), terminal.out.constData());
    }
    // A pipe gets the names' characters as they are, in the locale's encoding (UTF-8 here).
    const Run piped = runCollect({"--index", QString::fromLatin1(site.url("/"))});
    QCOMPARE(piped.exitCode, 0);
    // The name's GBK bytes are decoded and re-encoded as UTF-8, with their control characters
    // kept.
    QVERIFY(piped.out.contains(QByteArray("  名称：") + gbkToUnicode(name).toUtf8() +
                               QByteArray("  秒杀价格：")));
}

void TestCollectCliConsole::terminalShowsMessagesControlCharactersVisibly_data()
{
    QTest::addColumn<QString>("arguments"); // quoted for the shell, printf making the bytes; %1 the index
    QTest::addColumn<QString>("shown");     // %1: the test's folder

    QTest::newRow("an escape in an argument that is no option")
        << "\"$(printf 'x\\033[2Jy')\""
        << "tessarine-collect: unexpected argument 'x^[[2Jy'";
    QTest::newRow("a C1 control character (CSI) in an argument")
        << "\"$(printf 'x\\302\\233' )2J\""
        << "tessarine-collect: unexpected argument 'x\\u009b2J'";
    // Bytes that form no UTF-8 character are shown as \x and their hex value.
    QTest::newRow("bytes that are no character are shown by their values")
        << "\"$(printf 'x\\377\\233y')\""
        << "tessarine-collect: unexpected argument 'x\\xff\\x9by'";
    // In the arguments %1 is the index and %2 the folder; in the shown line, %1 is the folder.
    QTest::newRow("a file name with an escape in the reason of a failed write")
        << "--index '%1' -o \"$(printf '%2/\\033]0;t\\007/offers.txt')\""
        << "tessarine-collect: cannot write %1/^[]0;t^G/offers.txt: no such folder";
}

void TestCollectCliConsole::terminalShowsMessagesControlCharactersVisibly()
{
    QFETCH(QString, arguments);
    QFETCH(QString, shown);

    // Standard output goes to a file: the terminal shows standard error alone.
    const QString output = m_folder->filePath("out");
    // --quiet and the redirect go after the row's arguments.
    const Run terminal = runOnTerminal(
        collectCommand(QString(arguments).replace("%1", indexUrl()).replace("%2", m_folder->path())) +
        " --quiet > " + shellQuoted(output));
    // 2 for the refused arguments, 4 for the failed write.
    QVERIFY(terminal.exitCode == 2 || terminal.exitCode == 4);
    const QByteArray firstLine = terminal.out.left(terminal.out.indexOf('\n'));
    // The terminal writes CR LF, so CR is removed before comparing.
    QCOMPARE(QString::fromUtf8(firstLine).remove(u'\r'), QString(shown).replace("%1", m_folder->path()));
    // The raw two-byte UTF-8 form of the C1 control must not reach the terminal either.
    QVERIFY(!terminal.out.contains('\x1b') && !terminal.out.contains('\x07') &&
            !terminal.out.contains("\xc2\x9b"));
}

void TestCollectCliConsole::tableGoesOutInTheChosenEncoding_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<QByteArray>("encoding"); // of what comes out; the export's own is GBK for txt and html

    const ExportFormat text = ExportFormat::Text;
    QTest::newRow("a UTF-8 terminal gets the text in UTF-8") << "" << true << text << QByteArray("UTF-8");
    QTest::newRow("a UTF-8 terminal gets the HTML in UTF-8")
        << "--format html" << true << ExportFormat::Html << QByteArray("UTF-8");
    QTest::newRow("a pipe in a UTF-8 locale gets the text in UTF-8")
        << "" << false << text << QByteArray("UTF-8");
    QTest::newRow("a file the shell opened in a UTF-8 locale gets the text in UTF-8")
        << ">" << false << text << QByteArray("UTF-8");
    QTest::newRow("--encoding gbk gives a file the shell opened the window's text export")
        << "--encoding gbk >" << false << text << QByteArray("GBK");
    QTest::newRow("-o gives a file the window's text export") << "-o" << false << text << QByteArray("GBK");
    QTest::newRow("a pipe gets the HTML in the window's GBK, its format named in capitals")
        << "--format HTML" << false << ExportFormat::Html << QByteArray("GBK");
    QTest::newRow("--encoding gbk gives a terminal the window's GBK")
        << "--encoding gbk" << true << text << QByteArray("GBK");
    QTest::newRow("--encoding utf-8 gives a pipe UTF-8")
        << "--encoding utf-8" << false << text << QByteArray("UTF-8");
    QTest::newRow("--encoding UTF-8 gives a file UTF-8 HTML")
        << "--encoding UTF-8 --format html -o" << false << ExportFormat::Html << QByteArray("UTF-8");
    QTest::newRow("--encoding gbk gives a pipe CSV in GBK without the byte order mark")
        << "--encoding gbk --format csv" << false << ExportFormat::Csv << QByteArray("GBK");
}

void TestCollectCliConsole::tableGoesOutInTheChosenEncoding()
{
    QFETCH(QString, options);
    QFETCH(bool, terminal);
    QFETCH(ExportFormat, format);
    QFETCH(QByteArray, encoding);

    FakeWindow window;
    const QByteArray exported =
        windowExport(window, m_market->indexUrl(), format, m_folder->filePath("window-export"));
    // The CSV export is UTF-8 and the txt and html exports are GBK, so each is decoded to Unicode
    // from its own encoding.
    QString expected = format == ExportFormat::Csv ? QString::fromUtf8(exported) : gbkToUnicode(exported);
    // The byte order mark U+FEFF is expected only in UTF-8 output; GBK rows drop it.
    if (encoding != "UTF-8")
        expected.remove(u'\xFEFF');

    const QString output = m_folder->filePath("table");
    QString arguments = options + " --quiet --index " + shellQuoted(indexUrl());
    // The table goes to a file named with -o, or one the shell opens for standard output.
    const bool toFile = options.endsWith("-o") || options.endsWith(">");
    if (toFile) {
        const QString redirect = options.section(u' ', -1);
        // Matching the redirect together with " --quiet" replaces only the last word of the
        // options.
        arguments.replace(redirect + " --quiet", redirect + u' ' + shellQuoted(output) + " --quiet");
    }
    QByteArray out;
    if (terminal) {
        const Run run = runOnTerminal(collectCommand(arguments));
        QCOMPARE(run.exitCode, 0);
        // The terminal ends its lines with CR LF whatever was written.
        out = QByteArray(run.out).replace("\r", "");
        // Removed from the expected text too, so the lines compare without any CR on either side.
        expected.remove(u'\r');
    } else {
        QProcess shell;
        shell.setProcessEnvironment(localeEnvironment());
        shell.start("/bin/sh", {"-c", collectCommand(arguments)});
        QVERIFY(shell.waitForFinished(300000));
        QCOMPARE(shell.exitCode(), 0);
        out = toFile ? readFile(output) : shell.readAllStandardOutput();
    }
    // Encodes the expected Unicode in the row's encoding, so both sides are compared as bytes.
    QStringEncoder encoder(encoding.constData());
    QCOMPARE(out, QByteArray(encoder.encode(expected)));
}

void TestCollectCliConsole::messagesSpeakTheLocalesLanguage_data()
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
    // LANGUAGE holds an ordered list, and its first entry, en_GB, gives English even though LANG
    // is Chinese.
    QTest::newRow("LANGUAGE before the others")
        << QStringList{"LANG=zh_CN.UTF-8", "LANGUAGE=en_GB:zh_CN"} << badSource << QString()
        << "tessarine-collect: invalid value '京东' for --source (one of: 全部, 淘宝网, 天猫, 聚划算, "
           "淘金币)";
    QTest::newRow("an unknown option in Chinese, in Qt's own words")
        << chinese << QStringList{"--frmat"} << QString() << "tessarine-collect: 未知选项“frmat”。";
    QTest::newRow("an unreadable index page in Chinese")
        << chinese << QStringList{"--index", "%2"} << QString()
        << "tessarine-collect: 无法读取秒杀首页 %2：连接被拒绝";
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
           "[--format txt|html|csv|json] [--encoding gbk|utf-8] [-o FILE] [--timeout SECONDS] [--quiet] "
           "[--chosen]";
}

void TestCollectCliConsole::messagesSpeakTheLocalesLanguage()
{
    QFETCH(QStringList, locale);
    QFETCH(QStringList, arguments);
    QFETCH(QString, standardOutput);
    QFETCH(QString, firstLine);

    // Kept for the whole run so the %2 address stays refused.
    static const testing::RefusingPort refusing;
    const QString refused = QString::fromLatin1(refusing.url());
    // Every row starts with the marketplace's index. The unreadable-index row adds a second
    // --index, with the refusing address.
    QStringList filled{"--index", indexUrl()};
    for (const QString &argument : arguments)
        filled << QString(argument).replace("%1", m_folder->path()).replace("%2", refused);
    const Run run = runCollect(filled, standardOutput, locale);
    // --help writes to standard output; every other row is checked on standard error.
    const QByteArray &shown = arguments.contains("--help") ? run.out : run.err;
    // The same %1 and %2 placeholders are filled in the expected line as in the arguments.
    QCOMPARE(QString::fromUtf8(shown).section(u'\n', 0, 0),
             QString(firstLine).replace("%1", m_folder->path()).replace("%2", refused));
}

QTEST_GUILESS_MAIN(TestCollectCliConsole)
#include "test_collectcliconsole.moc"
