#include "core/CancelToken.h"
#include "export/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestAtomicFile : public QObject
{
    Q_OBJECT

private slots:
    void aCancelledWriteKeepsTheEarlierFile();
    void aLinkedFileIsReplacedAndTheLinkStays();
};

// The window closes while an export is written: the earlier file stays and nothing is left beside it.
void TestAtomicFile::aCancelledWriteKeepsTheEarlierFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("export.txt");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("earlier") == 7);
    old.close();
    CancelToken cancel;
    cancel.cancel();
    QString reason;
    QVERIFY(!writeFileAtomically(path, QByteArrayList{QByteArray(4096, 'a'), QByteArray(4096, 'b')}, reason,
                                 &cancel));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("earlier"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"export.txt"});
}

void TestAtomicFile::aLinkedFileIsReplacedAndTheLinkStays()
{
    QTemporaryDir folder;
    const QString target = folder.filePath("real.txt");
    const QString link = folder.filePath("link.txt");
    QFile real(target);
    QVERIFY(real.open(QIODevice::WriteOnly) && real.write("old") == 3);
    real.close();
    QVERIFY(QFile::link(target, link));
    QString reason;
    QVERIFY2(writeFileAtomically(link, QByteArray("new"), reason), qPrintable(reason));
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(real.open(QIODevice::ReadOnly));
    QCOMPARE(real.readAll(), QByteArray("new"));
}

QTEST_APPLESS_MAIN(TestAtomicFile)
#include "test_atomicfile.moc"
