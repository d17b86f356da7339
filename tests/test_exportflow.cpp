#include "ExportSampleTable.h"
#include "UnprivilegedUser.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "export/ExportFlow.h"
#include "export/ExportUi.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

class FakeExportUi : public ExportUi
{
public:
    std::optional<QString> askSavePath(const QByteArray &filter, const QString &defaultSuffix) override
    {
        filters.append(filter);
        suffixes.append(defaultSuffix);
        if (whileAsked)
            whileAsked();
        return answer;
    }
    void showMessage(const QByteArray &text) override { messages.append(text); }

    std::optional<QString> answer;    // the path the user confirms, nullopt for cancel
    std::function<void()> whileAsked; // what happens while the dialog is open
    QByteArrayList filters;
    QStringList suffixes;
    QByteArrayList messages;
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Undoes a test's damage to the process or the folder, also when the test fails early.
struct Restore
{
    ~Restore()
    {
        if (undo)
            undo();
    }
    std::function<void()> undo;
};

enum class Failure { ReadOnlyFolderAndFile, ReadOnlyFile, FullDisk };

constexpr QFile::Permissions ReadOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions Traversable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
constexpr QFile::Permissions Writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;

// Sets the permissions until `restore` runs; open to every user, so that a test that leaves
// the superuser still reaches the folder.
void setPermissionsFor(Restore &restore, const QString &path, QFile::Permissions permissions)
{
    const auto previous = QFile::permissions(path);
    QFile::setPermissions(path, permissions);
    restore.undo = [path, previous, undo = std::move(restore.undo)] {
        QFile::setPermissions(path, previous);
        if (undo)
            undo();
    };
}

// Makes writes beyond 4 KiB fail with EFBIG, as a full disk fails them with ENOSPC; it works
// for every user and needs no mount.
void limitFileSizeFor(Restore &restore)
{
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    restore.undo = [previous, previousHandler, undo = std::move(restore.undo)] {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
        if (undo)
            undo();
    };
}

// A table whose export is well beyond the file size limit above.
void fillLargeTable(ItemTable &table)
{
    fillSampleTable(table);
    for (int row = 0; row < 500; ++row)
        table.insertRow(QByteArray(100, 'n'), table.rowCount());
}

} // namespace

Q_DECLARE_METATYPE(ExportFormat)
Q_DECLARE_METATYPE(Failure)

class TestExportFlow : public QObject
{
    Q_OBJECT

private slots:
    void headerRowAloneShowsNoDataWithoutADialog_data();
    void headerRowAloneShowsNoDataWithoutADialog();
    void exportReplacesTheWholeFileAndReportsSuccess_data();
    void exportReplacesTheWholeFileAndReportsSuccess();
    void cancellingTheDialogTouchesNothing();
    void rowsAddedWhileTheDialogIsOpenAreExported();
    void aTableEmptiedWhileTheDialogIsOpenLeavesTheFileAlone();
    void aFolderWithoutWriteAccessGetsTheFileRewrittenInPlace_data();
    void aFolderWithoutWriteAccessGetsTheFileRewrittenInPlace();
    void aFailedWriteIsReportedWithItsReason_data();
    void aFailedWriteIsReportedWithItsReason();
};

void TestExportFlow::headerRowAloneShowsNoDataWithoutADialog_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::newRow("text export") << ExportFormat::Text;
    QTest::newRow("HTML export") << ExportFormat::Html;
}

void TestExportFlow::headerRowAloneShowsNoDataWithoutADialog()
{
    QFETCH(ExportFormat, format);
    ItemTable table;
    table.writeHeader();
    FakeExportUi ui;
    runExport(table, ui, format);

    QVERIFY(ui.filters.isEmpty());
    QCOMPARE(ui.messages, QByteArrayList{GBK("表格没有数据")});
}

void TestExportFlow::exportReplacesTheWholeFileAndReportsSuccess_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<QByteArray>("filter");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("text export over a longer file")
        << ExportFormat::Text << GBK("txt文件|*.txt") << "txt" << readTestData("export_small.txt");
    QTest::newRow("HTML export over a longer file")
        << ExportFormat::Html << GBK("html文件|*.html") << "html" << readTestData("export_small.html");
}

void TestExportFlow::exportReplacesTheWholeFileAndReportsSuccess()
{
    QFETCH(ExportFormat, format);
    QFETCH(QByteArray, filter);
    QFETCH(QString, suffix);
    QFETCH(QByteArray, expected);

    QTemporaryDir folder;
    const QString path = folder.filePath("export");
    writeFile(path, QByteArray(100000, 'x'));
    ItemTable table;
    fillSampleTable(table);
    FakeExportUi ui;
    ui.answer = path;
    runExport(table, ui, format);

    QCOMPARE(ui.filters, QByteArrayList{filter});
    QCOMPARE(ui.suffixes, QStringList{suffix});
    QCOMPARE(readFile(path), expected);
    QCOMPARE(filesIn(folder.path()), QStringList{"export"});
    QCOMPARE(ui.messages, QByteArrayList{GBK("数据导出成功！")});
}

void TestExportFlow::cancellingTheDialogTouchesNothing()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("old.txt");
    writeFile(path, "old content");
    ItemTable table;
    fillSampleTable(table);
    FakeExportUi ui;
    runExport(table, ui, ExportFormat::Text);

    QCOMPARE(ui.filters.size(), 1);
    QVERIFY(ui.messages.isEmpty());
    QCOMPARE(readFile(path), QByteArray("old content"));
    QCOMPARE(filesIn(folder.path()), QStringList{"old.txt"});
}

void TestExportFlow::rowsAddedWhileTheDialogIsOpenAreExported()
{
    QTemporaryDir folder;
    ItemTable table;
    fillSampleTable(table);
    FakeExportUi ui;
    ui.answer = folder.filePath("late.txt");
    ui.whileAsked = [&table] { table.insertRow("23:59", table.rowCount()); };
    runExport(table, ui, ExportFormat::Text);

    QVERIFY(readFile(*ui.answer)
                .endsWith("\r\n4" +
                          GBK(". 时间：23:59  名称：  秒杀价格：  来源：  手机秒杀：  总库存：  详细地址：") +
                          "\r\n"));
    QCOMPARE(ui.messages, QByteArrayList{GBK("数据导出成功！")});
}

void TestExportFlow::aTableEmptiedWhileTheDialogIsOpenLeavesTheFileAlone()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("kept.html");
    writeFile(path, "earlier export");
    ItemTable table;
    fillSampleTable(table);
    FakeExportUi ui;
    ui.answer = path;
    ui.whileAsked = [&table] {
        table.resetTable();
        table.setRowCount(1);
    };
    runExport(table, ui, ExportFormat::Html);

    QCOMPARE(readFile(path), QByteArray("earlier export"));
    QCOMPARE(ui.messages, QByteArrayList{GBK("表格没有数据")});
}

void TestExportFlow::aFolderWithoutWriteAccessGetsTheFileRewrittenInPlace_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("text export") << ExportFormat::Text << readTestData("export_small.txt");
    QTest::newRow("HTML export") << ExportFormat::Html << readTestData("export_small.html");
}

// The user may write the file but make no new file beside it, so no temporary file can be
// renamed over it: the file itself is emptied and written.
void TestExportFlow::aFolderWithoutWriteAccessGetsTheFileRewrittenInPlace()
{
    QFETCH(ExportFormat, format);
    QFETCH(QByteArray, expected);
    QTemporaryDir folder;
    const QString path = folder.filePath("export");
    writeFile(path, QByteArray(100000, 'x'));
    ItemTable table;
    fillSampleTable(table);
    FakeExportUi ui;
    ui.answer = path;

    Restore restore;
    setPermissionsFor(restore, path, ReadOnly | Writable);
    setPermissionsFor(restore, folder.path(), ReadOnly | Traversable);
    {
        const testing::UnprivilegedUser user;
        if (!user.failure().isEmpty())
            QSKIP(user.failure().constData());
        runExport(table, ui, format);
    }

    QCOMPARE(ui.messages, QByteArrayList{GBK("数据导出成功！")});
    QCOMPARE(readFile(path), expected);
    QCOMPARE(filesIn(folder.path()), QStringList{"export"});
}

void TestExportFlow::aFailedWriteIsReportedWithItsReason_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("oldFileKept");
    QTest::newRow("a read-only file in a folder without write access")
        << Failure::ReadOnlyFolderAndFile << false << true;
    QTest::newRow("a read-only file") << Failure::ReadOnlyFile << true << true;
    QTest::newRow("a disk that fills up during the write") << Failure::FullDisk << true << true;
    // Rewritten in place, the file has lost its old content once the write begins.
    QTest::newRow("a disk that fills up while the file is rewritten in place")
        << Failure::FullDisk << false << false;
}

void TestExportFlow::aFailedWriteIsReportedWithItsReason()
{
    QFETCH(Failure, failure);
    QFETCH(bool, folderWritable);
    QFETCH(bool, oldFileKept);

    QTemporaryDir folder;
    const QString path = folder.filePath("export.html");
    const QByteArray old = "the earlier export, which must survive";
    writeFile(path, old);
    ItemTable table;
    fillLargeTable(table);
    FakeExportUi ui;
    ui.answer = path;

    Restore restore;
    const bool fileWritable = failure == Failure::FullDisk;
    setPermissionsFor(restore, path, fileWritable ? ReadOnly | Writable : ReadOnly);
    setPermissionsFor(restore, folder.path(),
                      folderWritable ? ReadOnly | Writable | Traversable : ReadOnly | Traversable);
    if (failure == Failure::FullDisk)
        limitFileSizeFor(restore);
    {
        const testing::UnprivilegedUser user;
        if (!user.failure().isEmpty())
            QSKIP(user.failure().constData());
        runExport(table, ui, ExportFormat::Html);
    }
    restore.undo();
    restore.undo = nullptr;

    if (oldFileKept)
        QCOMPARE(readFile(path), old);
    QCOMPARE(filesIn(folder.path()), QStringList{"export.html"});
    QCOMPARE(ui.messages.size(), 1);
    const QByteArray prefix = GBK("导出失败：") + unicodeToGbk(path) + GBK("：");
    QVERIFY2(ui.messages[0].startsWith(prefix) && ui.messages[0].size() > prefix.size(),
             gbkToUnicode(ui.messages[0]).toUtf8());
}

QTEST_GUILESS_MAIN(TestExportFlow)
#include "test_exportflow.moc"
