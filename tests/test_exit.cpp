// Closing the window ends the process promptly and cleanly whatever a job left behind: a
// collection and a stock refresh stuck on a server that never answers, and the message box the
// zero-stock filter left open when it ended.
#include "LocalServers.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <poll.h>

class TestExit : public QObject
{
    Q_OBJECT

private slots:
    void closingEndsTheProcessPromptly_data();
    void closingEndsTheProcessPromptly();
};

void TestExit::closingEndsTheProcessPromptly_data()
{
    QTest::addColumn<QString>("job");
    QTest::newRow("while a collection waits for the index page") << "collect";
    QTest::newRow("while a stock refresh waits for an item page") << "refresh";
    QTest::newRow("while the zero-stock filter shows its message") << "filter";
}

void TestExit::closingEndsTheProcessPromptly()
{
    QFETCH(QString, job);
    testing::SilentServer silent;
    QProcess probe;
    probe.start(QStringLiteral(TESSARINE_EXIT_PROBE), {job, QString::fromLatin1(silent.url())});
    QVERIFY(probe.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(probe.canReadLine(), 60000);
    QCOMPARE(probe.readLine(), QByteArray("started\n"));
    if (job != "filter") {
        // The fetch is under way once the server has a connection waiting (it never accepts).
        pollfd waiting{silent.descriptor(), POLLIN, 0};
        QVERIFY2(::poll(&waiting, 1, 60000) == 1, "the job never connected");
    }
    probe.write("close\n");
    QTRY_VERIFY_WITH_TIMEOUT(probe.canReadLine(), 60000);
    QCOMPARE(probe.readLine(), QByteArray("closing\n"));
    QElapsedTimer sinceClose;
    sinceClose.start();
    // It may have ended while the line was awaited, and waitForFinished fails on a process that has.
    const bool ended = probe.state() == QProcess::NotRunning || probe.waitForFinished(60000);
    QVERIFY2(ended, "the process did not end");
    const qint64 elapsed = sinceClose.elapsed();
    const QByteArray errors = probe.readAllStandardError();
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    QVERIFY2(!errors.contains("Sanitizer"), errors.constData());
    // Before the 30 s stall limit could have ended a stuck fetch, even on a loaded machine under
    // the sanitizers; an open message box must not keep the program running either.
    QVERIFY2(elapsed < 20000, qPrintable(QStringLiteral("ended %1 ms after the close").arg(elapsed)));
}

QTEST_GUILESS_MAIN(TestExit)
#include "test_exit.moc"
