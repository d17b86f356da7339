#include "MainWindowFixtures.h"
#include "core/WindowPort.h"
#include "ui/BrowserOpener.h"
#include "ui/InfoMessageBox.h"
#include "ui/SaveDialogExportUi.h"

#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QTemporaryDir>

// Texts from outside the program (a marketplace's names and addresses, the reasons of a failure,
// the user's file names) in each place of the window that shows them: as they are, never as
// markup, so that no link, picture or heading of a hostile page appears or can be clicked.
class TestOutsideText : public QObject, private MainWindowFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }
    void markupShowsAsItIs_data();
    void markupShowsAsItIs();
    void aShortBoxIsWideEnoughForItsTitle();
};

namespace {

enum class Place { ClosingBox, ExportBox, NoBrowserBox, ListBox, StatusPane };

const QString Hostile = QStringLiteral("<a href=\"file:///etc/passwd\">x</a>"
                                       "<img src=\"file:///usr/share/pixmaps/debian-logo.png\"><h1>BIG</h1>");

QMessageBox *shownBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// The label of the box that shows `text`, or null while there is none yet.
QLabel *boxLabel(const QString &text)
{
    QMessageBox *box = shownBox();
    QLabel *label = box ? box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")) : nullptr;
    return label && label->text().contains(text) ? label : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Place)

void TestOutsideText::markupShowsAsItIs_data()
{
    QTest::addColumn<Place>("place");
    QTest::newRow("the box at a job's end, which names the index page's address") << Place::ClosingBox;
    QTest::newRow("the box of an export, which names the file") << Place::ExportBox;
    QTest::newRow("the box that no browser could be opened for an address") << Place::NoBrowserBox;
    QTest::newRow("the box that names a shopping list it could not read") << Place::ListBox;
    QTest::newRow("a pane of the status bar") << Place::StatusPane;
}

void TestOutsideText::markupShowsAsItIs()
{
    QFETCH(Place, place);
    MainWindow &window = openWindow();
    SaveDialogExportUi exportUi(&window);
    const QByteArray hostile = unicodeToGbk(Hostile);
    QLabel *label = nullptr;
    const QTemporaryDir home;
    switch (place) {
    case Place::ClosingBox:
        window.port().showClosingMessage(
            {.kind = JobMessage::IndexUnreadable, .failure = {FetchError::HostNotFound, 0, hostile}});
        QTRY_VERIFY((label = boxLabel(Hostile)));
        break;
    case Place::ExportBox:
        exportUi.showWriteFailure(QStringLiteral("/tmp/") + Hostile,
                                  FileError::of(FileError::PermissionDenied));
        QTRY_VERIFY((label = boxLabel(Hostile)));
        break;
    case Place::NoBrowserBox:
        // Without a handler the offscreen platform starts no browser.
        openInBrowser("http://127.0.0.1/" + Hostile);
        QTRY_VERIFY((label = boxLabel(Hostile)));
        break;
    case Place::ListBox: {
        // The markup's slashes make folders of their own; the box names the path as given.
        const QString path = home.path() + u'/' + Hostile + QStringLiteral(".json");
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly) && damaged.write("{ damaged") > 0);
        damaged.close();
        window.keepListIn(path);
        QTRY_VERIFY((label = boxLabel(Hostile)));
        break;
    }
    case Place::StatusPane:
        label = control<QLabel>("状态条1窗格2");
        window.setPaneText(2, hostile);
        break;
    }
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY2(label->text().contains(Hostile), qPrintable(label->text()));
    delete shownBox();
}

// A box of a short text keeps room for its title's text and the title bar's buttons: a box
// 127 pixels wide showed its title "信息：" as "…".
void TestOutsideText::aShortBoxIsWideEnoughForItsTitle()
{
    MainWindow &window = openWindow();
    QMessageBox *box = makeInfoBox(GBK("完成"), &window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    const int buttons = 4 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
    QVERIFY2(box->width() >= title.horizontalAdvance(QString::fromUtf8("信息：")) + buttons,
             qPrintable(QString::number(box->width())));
    box->close();
}

QTEST_MAIN(TestOutsideText)
#include "test_outsidetext.moc"
