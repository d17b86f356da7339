// The window's own handlers on the offscreen platform: both exports through the save dialog
// and the message box, and the link button.
#include "WindowWatch.h"
#include "collect/FeedTable.h"
#include "core/Gbk.h"
#include "ui/MainWindow.h"
#include "ui/QtChineseTranslator.h"
#include "ui/SettingsFiles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {

QString messageOf(QMessageBox *box)
{
    const QString text = box->text();
    box->accept();
    return text;
}

QLineEdit *fileNameField(QFileDialog *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

// Types a name into the file-name field as a user does (the field has the focus once the dialog
// is active) and checks the path the dialog will return for it.
void typeFileName(QFileDialog *dialog, const QString &name, const QString &expected)
{
    QLineEdit *field = fileNameField(dialog);
    QVERIFY(field);
    QTRY_VERIFY(field->hasFocus());
    field->selectAll();
    QTest::keyClicks(field, name);
    QCOMPARE(field->text(), name);
    QCOMPARE(dialog->selectedFiles(), QStringList{expected});
    // A completion list left open would take the Return meant for the dialog.
    QTRY_VERIFY(!field->completer() || !field->completer()->popup()->isVisible());
}

// A file name is anybody's text: one that looks like markup.
const QString MarkupName = QStringLiteral("<h1>BIG<img src=logo.png><a href=x>y.txt");

bool writeFile(QFile &file, const QByteArray &data)
{
    const bool written = file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    file.close();
    return written;
}

// Everything in a folder, hidden files included.
QStringList entriesOf(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestWindowActions : public QObject
{
    Q_OBJECT

public:
    explicit TestWindowActions(const QString &home) : m_home(home) {}

public slots:
    void openUrl(const QUrl &url) { m_opened << url; }

private slots:
    void init();
    void cleanup();
    void anEmptyTableShowsTheMessageAndNoDialog();
    void theDialogReadsNoStateLeftByAnEarlierRun();
    void theDialogLeavesWhereSettingsAreKeptAlone();
    void aTextExportWritesTheFileAndTheDialogKeepsThePath_data();
    void aTextExportWritesTheFileAndTheDialogKeepsThePath();
    void aFolderThatDoesNotExistIsRefusedByTheDialog();
    void aCancelledExportWritesNothing();
    void theSaveDialogIsChineseAndShowsWholeDates();
    void replacingAFileAsksWithItsNameAsItIs_data();
    void replacingAFileAsksWithItsNameAsItIs();
    void theDialogDeletesNothing();
    void theLinkButtonOpensTheInformationPage();

private:
    void fillTable();
    QPushButton *button(const char *name)
    {
        return m_window->findChild<QPushButton *>(QString::fromUtf8(name));
    }

    QString m_home;
    FeedTable m_feeds;
    std::unique_ptr<MainWindow> m_window;
    QTemporaryDir m_dir;
    QList<QUrl> m_opened;
};

void TestWindowActions::init()
{
    m_window = std::make_unique<MainWindow>(
        m_feeds, MainWindow::Addresses{"http://127.0.0.1:9/", "https://info.example/velmo"});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestWindowActions::cleanup()
{
    m_window.reset();
}

void TestWindowActions::fillTable()
{
    ItemTable &table = m_window->itemTable();
    table.writeHeader();
    table.insertRow("10:00", 1);
    table.setCell(1, 1, GBK("小米手环"));
    table.setCell(1, 5, "57");
}

void TestWindowActions::anEmptyTableShowsTheMessageAndNoDialog()
{
    bool dialogOpened = false;
    whenShown<QFileDialog>(m_window.get(), [&](QFileDialog *dialog) {
        dialogOpened = true;
        dialog->reject();
    });
    QString message;
    whenShown<QMessageBox>(m_window.get(), [&](QMessageBox *box) { message = messageOf(box); });
    button("按钮导出")->click();
    QTRY_COMPARE(message, gbkToUnicode(GBK("表格没有数据")));
    QVERIFY(!dialogOpened);
}

void TestWindowActions::theDialogReadsNoStateLeftByAnEarlierRun()
{
    // What Qt's dialog would have kept from an earlier run: its last folder, history and view.
    QTemporaryDir earlier;
    const QByteArray url = QUrl::fromLocalFile(earlier.path()).toEncoded();
    QFile state(m_home + QStringLiteral("/QtProject.conf"));
    QVERIFY(state.open(QIODevice::WriteOnly));
    state.write("[FileDialog]\nlastVisited=" + url + "\nhistory=" + url + "\nviewMode=List\n");
    state.close();
    QString opened;
    QStringList history;
    QFileDialog::ViewMode viewMode = QFileDialog::List;
    whenShown<QFileDialog>(m_window.get(), [&](QFileDialog *dialog) {
        opened = dialog->directory().absolutePath();
        history = dialog->history();
        viewMode = dialog->viewMode();
        dialog->reject();
    });
    fillTable();
    button("按钮导出")->click();
    QVERIFY(state.remove());
    QVERIFY(!opened.isEmpty());
    QVERIFY2(opened != earlier.path(), qPrintable(opened));
    QVERIFY2(!history.contains(earlier.path()), qPrintable(history.join(' ')));
    QCOMPARE(viewMode, QFileDialog::Detail); // Qt's default
}

void TestWindowActions::aTextExportWritesTheFileAndTheDialogKeepsThePath_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("the text file, the dialog's default type")
        << 0 << "txt" << GBK("Tessarine by Velmo！\r\n\r\n1. 时间：10:00");
    QTest::newRow("the CSV file, its second type") << 1 << "csv" << QByteArray("\xEF\xBB\xBF");
}

void TestWindowActions::aTextExportWritesTheFileAndTheDialogKeepsThePath()
{
    QFETCH(int, fileType);
    QFETCH(QString, suffix);
    QFETCH(QByteArray, start);
    fillTable();
    const QTemporaryDir folder;
    const QString chosen = folder.filePath("offers");
    whenShown<QFileDialog>(m_window.get(), [&](QFileDialog *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("通用对话框1"));
        const QStringList types{gbkToUnicode(GBK("txt文件 (*.txt)")), gbkToUnicode(GBK("CSV 文件 (*.csv)"))};
        QCOMPARE(dialog->nameFilters(), types);
        // The type chosen as a user does, in the dialog's list of types.
        auto *typeList = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        QVERIFY(typeList);
        for (int down = 0; down < fileType; ++down)
            QTest::keyClick(typeList, Qt::Key_Down);
        QCOMPARE(dialog->selectedNameFilter(), types[fileType]);
        // The dialog adds the extension of the chosen type.
        typeFileName(dialog, chosen, chosen + "." + suffix);
        if (!QTest::currentTestFailed())
            QTest::keyClick(fileNameField(dialog), Qt::Key_Return);
    });
    QString message;
    whenShown<QMessageBox>(m_window.get(), [&](QMessageBox *box) { message = messageOf(box); });
    button("按钮导出")->click();
    QTRY_COMPARE(message, gbkToUnicode(GBK("数据导出成功！")));
    QFile written(chosen + "." + suffix);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().startsWith(start));

    // One dialog serves both exports and opens with the folder and name last confirmed, the
    // name given the suffix of the dialog's own file type, so Return never offers to replace
    // the file of the other format.
    QStringList offered;
    whenShown<QFileDialog>(m_window.get(), [&](QFileDialog *dialog) {
        offered = dialog->selectedFiles();
        dialog->reject();
    });
    button("按钮导出HTML")->click();
    QCOMPARE(offered, QStringList{chosen + ".html"});

    // Nothing is left behind but the file: no dialog history or settings in the user's folders.
    QCOMPARE(entriesOf(folder.path()), QStringList{"offers." + suffix});
    QCOMPARE(entriesOf(m_home), QStringList{});
}

void TestWindowActions::aFolderThatDoesNotExistIsRefusedByTheDialog()
{
    fillTable();
    // Named like markup, which the box shows as it is.
    const QString missing = QStringLiteral("/no/such/<a href=x>folder");
    bool stayedOpen = false;
    QString message;
    Qt::TextFormat format = Qt::AutoText;
    whenShown<QFileDialog>(m_window.get(), [&](QFileDialog *dialog) {
        typeFileName(dialog, missing + "/x", missing + "/x.txt");
        if (QTest::currentTestFailed())
            return;
        // Any message box that follows, the dialog's own or an export's.
        whenShown<QMessageBox>(m_window.get(), [&](QMessageBox *box) {
            format = box->textFormat();
            message = messageOf(box);
        });
        QTest::keyClick(fileNameField(dialog), Qt::Key_Return);
        stayedOpen = dialog->isVisible();
        dialog->reject();
    });
    button("按钮导出")->click();
    QVERIFY(stayedOpen);
    QVERIFY2(message.contains(missing), qPrintable(message));
    QCOMPARE(format, Qt::PlainText);
    QVERIFY(!QFileInfo::exists(missing));
}

// With Qt's Chinese texts installed, as the program installs them: the detail view's sizes,
// types and dates are Chinese too, and a date is not cut.
void TestWindowActions::theSaveDialogIsChineseAndShowsWholeDates()
{
    QtChineseTranslator qtTexts;
    if (qtTexts.isEmpty())
        QSKIP("Qt's Chinese translations are not installed (qt6-translations-l10n)");
    QApplication::installTranslator(&qtTexts);
    const auto removeTexts = qScopeGuard([&qtTexts] { QApplication::removeTranslator(&qtTexts); });
    fillTable();
    const QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir("folder"));
    QFile file(folder.filePath("offers.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
    file.close();

    QStringList shown;
    whenShown<QFileDialog>(m_window.get(), [&](QFileDialog *dialog) {
        dialog->setDirectory(folder.path());
        dialog->setViewMode(QFileDialog::Detail);
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(view);
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        for (int column = 1; column < 4; ++column) {
            shown << view->model()->headerData(column, Qt::Horizontal).toString();
            for (int row = 0; row < 2; ++row)
                shown << view->model()->index(row, column, view->rootIndex()).data().toString();
        }
        const QString date = view->model()->index(0, 3, view->rootIndex()).data().toString();
        QVERIFY2(view->header()->sectionSize(3) >= view->fontMetrics().horizontalAdvance(date) + 2 * margin,
                 qPrintable(date));
        dialog->reject();
    });
    button("按钮导出")->click();
    QCOMPARE(shown.size(), 9);
    QVERIFY2(shown.filter(QRegularExpression("[a-z]")).isEmpty(), qPrintable(shown.join(" | ")));
    QVERIFY2(shown.contains(QString::fromUtf8("文件夹")), qPrintable(shown.join(" | ")));
}

void TestWindowActions::replacingAFileAsksWithItsNameAsItIs_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("No keeps the file") << false;
    QTest::newRow("Yes replaces it") << true;
}

// A file whose name looks like markup (a file name is anybody's text): the question names it
// as it is, and its answer decides.
void TestWindowActions::replacingAFileAsksWithItsNameAsItIs()
{
    QFETCH(bool, replace);
    fillTable();
    const QTemporaryDir folder;
    const QString name = MarkupName;
    QFile file(folder.filePath(name));
    QVERIFY(writeFile(file, "earlier"));

    QString asked, message;
    Qt::TextFormat format = Qt::AutoText;
    whenShown<QFileDialog>(m_window.get(), [&](QFileDialog *dialog) {
        // Set, not typed: the completion list of a typed name would take the Return.
        fileNameField(dialog)->setText(folder.filePath(name));
        QCOMPARE(dialog->selectedFiles(), QStringList{folder.filePath(name)});
        QTRY_VERIFY(fileNameField(dialog)->hasFocus());
        whenShown<QMessageBox>(dialog, [&](QMessageBox *box) {
            asked = box->text();
            format = box->textFormat();
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        QTest::keyClick(fileNameField(dialog), Qt::Key_Return);
        if (dialog->isVisible())
            dialog->reject();
        // Watched only now, so that the export's box is not mistaken for the question.
        if (replace)
            whenShown<QMessageBox>(m_window.get(), [&](QMessageBox *box) { message = messageOf(box); });
    });
    button("按钮导出")->click();
    QVERIFY2(asked.startsWith(name), qPrintable(asked));
    QCOMPARE(format, Qt::PlainText);
    if (replace)
        QTRY_COMPARE(message, gbkToUnicode(GBK("数据导出成功！")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll() == "earlier", !replace);
}

// Qt's question before deleting a file shows its name as markup (a file name is anybody's text),
// and a dialog that saves has no call to delete anything: Delete on a file asks nothing.
void TestWindowActions::theDialogDeletesNothing()
{
    fillTable();
    const QTemporaryDir folder;
    const QString name = MarkupName;
    QFile file(folder.filePath(name));
    QVERIFY(writeFile(file, "x"));

    bool asked = false;
    whenShown<QFileDialog>(m_window.get(), [&](QFileDialog *dialog) {
        dialog->setDirectory(folder.path());
        dialog->setViewMode(QFileDialog::Detail);
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(view);
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 1);
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 0, view->rootIndex()));
        QCOMPARE(view->currentIndex().data().toString(), name);
        whenShown<QMessageBox>(dialog, [&](QMessageBox *box) {
            asked = true;
            box->reject();
        });
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key_Delete);
        dialog->reject();
    });
    button("按钮导出")->click();
    QVERIFY(!asked);
    QVERIFY(QFileInfo::exists(folder.filePath(name)));
}

void TestWindowActions::aCancelledExportWritesNothing()
{
    fillTable();
    QTemporaryDir folder;
    bool messageShown = false;
    whenShown<QFileDialog>(m_window.get(), [&](QFileDialog *dialog) {
        dialog->selectFile(folder.filePath("offers.html"));
        dialog->reject();
    });
    whenShown<QMessageBox>(m_window.get(), [&](QMessageBox *box) {
        messageShown = true;
        box->accept();
    });
    button("按钮导出HTML")->click();
    QCoreApplication::sendPostedEvents(); // a box is asked for before the click returns
    QVERIFY(!messageShown);
    QVERIFY(m_window->findChildren<QMessageBox *>().isEmpty());
    QVERIFY(QDir(folder.path()).isEmpty());
}

// Settings are placed once, at start; the dialog does not place them again each time it opens.
void TestWindowActions::theDialogLeavesWhereSettingsAreKeptAlone()
{
    QTemporaryDir elsewhere;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, elsewhere.path());
    const auto restore = qScopeGuard([] { keepNoSettingsFiles(); });
    whenShown<QFileDialog>(m_window.get(), [](QFileDialog *dialog) { dialog->reject(); });
    fillTable();
    button("按钮导出")->click();
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Tessarine", "probe");
    QVERIFY2(settings.fileName().startsWith(elsewhere.path()), qPrintable(settings.fileName()));
}

void TestWindowActions::theLinkButtonOpensTheInformationPage()
{
    QDesktopServices::setUrlHandler("https", this, "openUrl");
    button("按钮Link")->click();
    QDesktopServices::unsetUrlHandler("https");
    QCOMPARE(m_opened, QList<QUrl>{QUrl("https://info.example/velmo")});
}

int main(int argc, char *argv[])
{
    // The user's folders start empty, before Qt looks at them, so the test sees anything an
    // export leaves there.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    keepNoSettingsFiles(); // as the program does at start
    TestWindowActions test(home.path());
    return QTest::qExec(&test, argc, argv);
}
#include "test_windowactions.moc"
