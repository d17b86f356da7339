/*
 * Runs the two built programs, whose paths come from TESSARINE_PROGRAM and
 * TESSARINE_COLLECT_PROGRAM, with --help in a child process. The environment is stripped of every
 * locale and display variable, then given LANG=C.UTF-8 and the row's own settings. Each row checks
 * that the first usage line and a later heading come out in Chinese or English, covering how
 * LANGUAGE, LC_ALL, LC_MESSAGES and LANG take precedence. A separate case looks for a GBK Chinese
 * locale in `locale -a`, decodes the window program's help as GBK, and skips when the host has
 * none.
 */
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QTest>

// `tessarine --help` as a user sees it from a shell, beside `tessarine-collect --help`, which
// follows the same locale settings.
class TestProgramHelp : public QObject
{
    Q_OBJECT

private slots:
    void bothProgramsHelpInTheLocalesLanguage_data();
    void bothProgramsHelpInTheLocalesLanguage();
    void aGbkTerminalGetsTheHelpInGbk();
};

namespace {

// Outcome of one run; exitCode stays -1 and out stays empty when the process timed out or did not
// exit normally, so the exit-code comparison fails instead of the test hanging.
struct Help
{
    int exitCode = -1;
    QByteArray out;
};

// `program --help` with no display and only the locale `settings` (over LANG=C.UTF-8).
Help helpOf(const QString &program, const QStringList &settings)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The host's language and display settings must not leak into a row, so every variable that
    // could pick a language or point at a display is removed; the GUI program is thus expected to
    // answer --help with no display at all.
    for (const char *variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG", "DISPLAY",
                                 "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(variable);
    // The base locale; a row's settings are inserted after it, so a LANG in the row replaces this
    // one.
    environment.insert("LANG", "C.UTF-8");
    for (const QString &setting : settings)
        environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, {QStringLiteral("--help")});
    // Waits up to 60 s; a timeout or a crash returns the default Help with exitCode -1.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput()};
}

} // namespace

void TestProgramHelp::bothProgramsHelpInTheLocalesLanguage_data()
{
    QTest::addColumn<QStringList>("locale");
    QTest::addColumn<bool>("chinese");

    QTest::newRow("English without a language") << QStringList{} << false;
    QTest::newRow("English under en_US") << QStringList{"LANG=en_US.UTF-8"} << false;
    QTest::newRow("Chinese under zh_CN") << QStringList{"LANG=zh_CN.UTF-8"} << true;
    QTest::newRow("Chinese under zh_TW") << QStringList{"LANG=zh_TW.UTF-8"} << true;
    QTest::newRow("LC_MESSAGES before LANG")
        << QStringList{"LANG=en_US.UTF-8", "LC_MESSAGES=zh_CN.UTF-8"} << true;
    // LC_ALL=C.UTF-8 overrides the Chinese LC_MESSAGES, so English is expected.
    QTest::newRow("LC_ALL before LC_MESSAGES")
        << QStringList{"LC_ALL=C.UTF-8", "LC_MESSAGES=zh_CN.UTF-8"} << false;
    // LANGUAGE lists languages in order of preference; en_GB comes first, so English wins even
    // though LANG is Chinese.
    QTest::newRow("LANGUAGE before the others")
        << QStringList{"LANG=zh_CN.UTF-8", "LANGUAGE=en_GB:zh_CN"} << false;
    QTest::newRow("LANGUAGE naming Chinese first")
        << QStringList{"LANG=en_US.UTF-8", "LANGUAGE=zh_CN:en_US"} << true;
}

void TestProgramHelp::bothProgramsHelpInTheLocalesLanguage()
{
    QFETCH(QStringList, locale);
    QFETCH(bool, chinese);
    const Help window = helpOf(QStringLiteral(TESSARINE_PROGRAM), locale);
    const Help collect = helpOf(QStringLiteral(TESSARINE_COLLECT_PROGRAM), locale);
    QCOMPARE(window.exitCode, 0);
    QCOMPARE(collect.exitCode, 0);
    // Only the window program's help is checked beyond its start; the collect program is checked
    // by its usage prefix alone.
    const QString text = QString::fromUtf8(window.out);
    const QString usage = chinese ? QStringLiteral("用法：") : QStringLiteral("Usage: ");
    // The first line must be exactly the usage prefix followed by the window program's synopsis.
    QCOMPARE(text.section(u'\n', 0, 0), usage + QStringLiteral("tessarine [--help | --version]"));
    QVERIFY(QString::fromUtf8(collect.out).startsWith(usage + QStringLiteral("tessarine-collect ")));
    // Translated whole, not only its first line.
    QCOMPARE(text.contains(QStringLiteral("退出状态：")), chinese);
    QCOMPARE(text.contains(QStringLiteral("Exit status:")), !chinese);
}

void TestProgramHelp::aGbkTerminalGetsTheHelpInGbk()
{
    // Only a host that has the locale can be set to it.
    QProcess locales;
    locales.start(QStringLiteral("locale"), {QStringLiteral("-a")});
    QVERIFY(locales.waitForFinished(60000));
    const QByteArrayList known = locales.readAllStandardOutput().split('\n');
    const auto gbk = std::find_if(known.begin(), known.end(), [](const QByteArray &name) {
        // Accepts a name that starts with zh_CN.gbk, or the bare zh_CN.
        return name.startsWith("zh_CN.gbk") || name == "zh_CN";
    });
    if (gbk == known.end())
        QSKIP("this host has no Chinese GBK locale");
    // The found name becomes LANG, for example LANG=zh_CN.gbk.
    const Help window = helpOf(QStringLiteral(TESSARINE_PROGRAM), {"LANG=" + QString::fromLatin1(*gbk)});
    QCOMPARE(window.exitCode, 0);
    QStringDecoder decoder("GBK");
    // Passes only when the bytes, decoded as GBK, give the Chinese usage line.
    QVERIFY(QString(decoder.decode(window.out)).startsWith(QStringLiteral("用法：tessarine")));
}

QTEST_GUILESS_MAIN(TestProgramHelp)
#include "test_programhelp.moc"
