// The window's own handlers on the offscreen platform: both exports through the save dialog
// and the message box, and the link button.
#include "collect/FeedTable.h"
#include "core/Gbk.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Acts on the next visible window of kind T as soon as it opens (dialogs run their own loop).
// The watch ends with its owner, so a window that never opened cannot leak into a later test.
template <class T> void whenShown(QObject *owner, std::function<void(T *)> act)
{
    auto *poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *shown = qobject_cast<T *>(widget); shown && shown->isVisible()) {
                poll->deleteLater();
                poll->stop();
                act(shown);
                return;
            }
        }
    });
    poll->start(10);
}

QString messageOf(QMessageBox *box)
{
    const QString text = box->text();
    box->accept();
    return text;
}

} // namespace

class TestWindowActions : public QObject
{
    Q_OBJECT

public slots:
    void openUrl(const QUrl &url) { m_opened << url; }

private slots:
    void init();
    void cleanup();
    void anEmptyTableShowsTheMessageAndNoDialog();
    void aTextExportWritesTheFileAndTheDialogKeepsThePath();
    void aCancelledExportWritesNothing();
    void theLinkButtonOpensTheInformationPage();

private:
    void fillTable();
    QPushButton *button(const char *name)
    {
        return m_window->findChild<QPushButton *>(QString::fromUtf8(name));
    }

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
    QCOMPARE(message, gbkToUnicode(GBK("表格没有数据")));
    QVERIFY(!dialogOpened);
}

void TestWindowActions::aTextExportWritesTheFileAndTheDialogKeepsThePath()
{
    fillTable();
    const QString chosen = m_dir.filePath("offers");
    whenShown<QFileDialog>(m_window.get(), [&](QFileDialog *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("通用对话框1"));
        QCOMPARE(dialog->nameFilters(), QStringList{gbkToUnicode(GBK("txt文件 (*.txt)"))});
        dialog->selectFile(chosen);
        QMetaObject::invokeMethod(dialog, "accept"); // the dialog's own checks run
    });
    QString message;
    whenShown<QMessageBox>(m_window.get(), [&](QMessageBox *box) { message = messageOf(box); });
    button("按钮导出")->click();
    QCOMPARE(message, gbkToUnicode(GBK("数据导出成功！")));
    QFile written(chosen + ".txt"); // the dialog adds the default extension
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().startsWith(GBK("Tessarine by Velmo！\r\n\r\n1. 时间：10:00")));

    // One dialog serves both exports and opens with the path last confirmed.
    QStringList offered;
    whenShown<QFileDialog>(m_window.get(), [&](QFileDialog *dialog) {
        offered = dialog->selectedFiles();
        dialog->reject();
    });
    button("按钮导出HTML")->click();
    QCOMPARE(offered, QStringList{chosen + ".txt"});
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
    QTest::qWait(50);
    QVERIFY(!messageShown);
    QVERIFY(QDir(folder.path()).isEmpty());
}

void TestWindowActions::theLinkButtonOpensTheInformationPage()
{
    QDesktopServices::setUrlHandler("https", this, "openUrl");
    button("按钮Link")->click();
    QDesktopServices::unsetUrlHandler("https");
    QCOMPARE(m_opened, QList<QUrl>{QUrl("https://info.example/velmo")});
}

QTEST_MAIN(TestWindowActions)
#include "test_windowactions.moc"
