/*
 * Checks LeftoverGuard's record of temporary files and its signal handling. removeAll deletes the
 * files of guards still alive, while a guard already destroyed no longer counts. The second test
 * forks, so the handlers it installs and the SIGTERM it raises touch only the child, and the
 * parent judges the outcome from the child's exit status and the file left behind.
 */
#include "files/LeftoverGuard.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

class TestLeftoverGuard : public QObject
{
    Q_OBJECT

private slots:
    // A program about to _Exit removes the temporaries still guarded, and only those.
    void removeAllRemovesOnlyTheGuardedFiles()
    {
        QTemporaryDir folder;
        const QString guarded = folder.filePath(".export.tmp");
        const QString released = folder.filePath(".finished.tmp");
        for (const QString &path : {guarded, released}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // guard lives to the end of the test, while done is destroyed at the closing brace,
        // releasing its file.
        const LeftoverGuard guard(QFile::encodeName(guarded));
        {
            const LeftoverGuard done(QFile::encodeName(released));
        }

        LeftoverGuard::removeAll();
        QVERIFY(!QFile::exists(guarded));
        QVERIFY(QFile::exists(released));
    }

    // The handlers are the program's, set once from main(): a guard made on any thread sets none,
    // and a signal the program ignores stays ignored.
    void handlersComeFromMainOnly()
    {
        QTemporaryDir folder;
        const QString guarded = folder.filePath(".export.tmp");
        QFile file(guarded);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Starts the child from known states: SIGTERM at its default, SIGHUP ignored.
            std::signal(SIGTERM, SIG_DFL);
            std::signal(SIGHUP, SIG_IGN);
            const LeftoverGuard guard(QFile::encodeName(guarded));
            struct sigaction action
            {
            };
            sigaction(SIGTERM, nullptr, &action);
            // Exit code 1 means that constructing a guard installed a SIGTERM handler.
            if (action.sa_handler != SIG_DFL)
                _exit(1);
            LeftoverGuard::installSignalHandlers();
            sigaction(SIGHUP, nullptr, &action);
            // Exit code 2 means installing the handlers replaced a signal the program ignored.
            if (action.sa_handler != SIG_IGN)
                _exit(2);
            // The installed handler must remove the guarded file and still end the child by
            // SIGTERM; reaching _exit(3) fails the check below.
            raise(SIGTERM);
            _exit(3);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // The child must have died of SIGTERM, not exited with one of its codes; the status is
        // printed on failure.
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM, qPrintable(QString::number(status)));
        QVERIFY(!QFile::exists(guarded));
    }
};

QTEST_GUILESS_MAIN(TestLeftoverGuard)
#include "test_leftoverguard.moc"
