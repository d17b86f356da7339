#include "files/LeftoverGuard.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
        const LeftoverGuard guard(QFile::encodeName(guarded));
        {
            const LeftoverGuard done(QFile::encodeName(released));
        }

        LeftoverGuard::removeAll();
        QVERIFY(!QFile::exists(guarded));
        QVERIFY(QFile::exists(released));
    }
};

QTEST_GUILESS_MAIN(TestLeftoverGuard)
#include "test_leftoverguard.moc"
