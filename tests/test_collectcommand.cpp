/*
 * Checks that tessarine-collect's command parser turns each bad command line into a BadUsage
 * result carrying one exact reason. Each data row gives the arguments that follow the program name
 * and the reason expected. The test builds an argv with the program name first, parses it, and
 * compares the action and the error text.
 */
#include "cli/CollectCommand.h"

#include <QTest>

// tessarine-collect's command line read as the program reads it, without running it: what it
// refuses, and the reason it gives (the program prints it after its name, then the usage, and
// exits with status 2).
class TestCollectCommand : public QObject
{
    Q_OBJECT

private slots:
    void refusedCommandLinesSayWhy_data();
    void refusedCommandLinesSayWhy();
};

void TestCollectCommand::refusedCommandLinesSayWhy_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");

    QTest::newRow("an unknown option is refused")
        << QStringList{"--frmat", "csv"} << "Unknown option 'frmat'.";
    // The pairing itself is refused, with a reason that names both options.
    QTest::newRow("a source together with a price is refused")
        << QStringList{"--source", "天猫", "--price", "1元秒杀"}
        << "--source and --price cannot be used together";
    QTest::newRow("a source the window does not list is refused")
        << QStringList{"--source=京东"}
        << "invalid value '京东' for --source (one of: 全部, 淘宝网, 天猫, 聚划算, 淘金币)";
    QTest::newRow("a format there is not is refused")
        << QStringList{"--format", "xml"}
        << "invalid value 'xml' for --format (one of: txt, html, csv, json)";
    QTest::newRow("-o without a file is refused") << QStringList{"-o"} << "Missing value after '-o'.";
    // A timeout must be a whole number of seconds, 1 or more, so zero gets the same reason as the
    // rows below.
    QTest::newRow("a timeout of no seconds is refused")
        << QStringList{"--timeout", "0"}
        << "invalid value '0' for --timeout (a whole number of seconds, 1 or more)";
    // A leading plus sign is refused, even though the number after it is positive.
    QTest::newRow("a timeout with a sign is refused")
        << QStringList{"--timeout", "+5"}
        << "invalid value '+5' for --timeout (a whole number of seconds, 1 or more)";
    // A leading blank is refused too, so the value is not trimmed before it is checked.
    QTest::newRow("a timeout with a blank is refused")
        << QStringList{"--timeout", " 3"}
        << "invalid value ' 3' for --timeout (a whole number of seconds, 1 or more)";
    QTest::newRow("a timeout that is no number is refused")
        << QStringList{"--timeout=soon"}
        << "invalid value 'soon' for --timeout (a whole number of seconds, 1 or more)";
    QTest::newRow("an encoding there is not is refused")
        << QStringList{"--encoding", "latin1"}
        << "invalid value 'latin1' for --encoding (one of: gbk, utf-8)";
    QTest::newRow("an argument that is no option is refused")
        << QStringList{"offers.txt"} << "unexpected argument 'offers.txt'";
}

void TestCollectCommand::refusedCommandLinesSayWhy()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);

    // argv[0] is the program name, as in a real argv, and each argument goes in as UTF-8, so the
    // Chinese source names arrive as bytes.
    QByteArrayList argv{"tessarine-collect"};
    for (const QString &argument : arguments)
        argv.append(argument.toUtf8());
    const CollectCommand command = parseCollectCommand(argv, "http://127.0.0.1:9/");
    QCOMPARE(command.action, CollectCommand::Action::BadUsage);
    // The error is compared whole, so its exact wording, its quotes and its list of allowed values
    // are all part of what is checked.
    QCOMPARE(command.error, reason);
}

QTEST_GUILESS_MAIN(TestCollectCommand)
#include "test_collectcommand.moc"
