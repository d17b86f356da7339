/*
 * Tests openInBrowser by registering a recorder as the desktop-services handler for each scheme in
 * Schemes. Any address passed on is recorded instead of launched. init clears the record and
 * registers the handlers before each row, and cleanup removes them. The opening rows expect only
 * http and https to pass, in any letter case. The error test removes the handlers so that nothing
 * can open, then looks for the message box.
 */
#include "OpenedUrls.h"
#include "ui/BrowserOpener.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QTest>
#include <QUrl>

namespace {

// Includes every scheme the rows use, refused ones too, so a wrongly accepted address is recorded
// and counted instead of reaching the system.
const char *const Schemes[] = {"http", "https", "file", "javascript", "mailto", "ftp", "data", "httpx"};

} // namespace

class TestBrowserOpener : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Cleared before each row, so the count reflects only that row's call.
        m_opened.urls.clear();
        for (const char *scheme : Schemes)
            QDesktopServices::setUrlHandler(scheme, &m_opened, "open");
    }
    void cleanup()
    {
        // Without this, handlers would stay registered after the test.
        for (const char *scheme : Schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    void opensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("an http address opens") << "http://127.0.0.1/item/1.htm" << true;
        QTest::newRow("an https address opens") << "https://127.0.0.1/item/1.htm?id=5&x=1" << true;
        QTest::newRow("a scheme in capitals opens") << "HTTP://127.0.0.1/a" << true;
        QTest::newRow("a scheme in mixed case opens") << "hTtPs://127.0.0.1/a" << true;
        QTest::newRow("the empty text opens nothing") << "" << false;
        QTest::newRow("an address without scheme opens nothing") << "127.0.0.1/item/1.htm" << false;
        QTest::newRow("a file address opens nothing") << "file:///etc/passwd" << false;
        QTest::newRow("a script address opens nothing") << "javascript:alert(1)" << false;
        QTest::newRow("a mail address opens nothing") << "mailto:a@127.0.0.1" << false;
        QTest::newRow("an ftp address opens nothing") << "ftp://127.0.0.1/a" << false;
        QTest::newRow("a data address opens nothing") << "data:text/html,<b>x</b>" << false;
        // httpx is registered as well, so a check that only matched the prefix would be recorded
        // and fail the row.
        QTest::newRow("a scheme that only begins with http opens nothing") << "httpx://127.0.0.1/" << false;
        QTest::newRow("a blank before the scheme opens nothing") << " http://127.0.0.1/" << false;
    }
    void opensOnlyWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        openInBrowser(address);
        // Exactly one recording for an accepted address, none for a refused one.
        QCOMPARE(m_opened.urls.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(QUrl(m_opened.urls.first()), QUrl(address));
    }

    void aBrowserThatCannotStartIsNamedInABox_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("named");
        QTest::newRow("an address is named whole") << "http://127.0.0.1/item/1.htm"
                                                   << "http://127.0.0.1/item/1.htm";
        // 5000 letters push the address far past 300 characters; the expected name is its first
        // 300 followed by an ellipsis.
        const QString longAddress = "https://127.0.0.1/?q=" + QString(5000, u'a');
        QTest::newRow("a long address is named by its start") << longAddress << longAddress.left(300) + u'…';
    }
    // Without a handler the offscreen platform's desktop services start nothing, as a desktop
    // without a browser does.
    void aBrowserThatCannotStartIsNamedInABox()
    {
        QFETCH(QString, address);
        QFETCH(QString, named);
        // Removing the handlers here leaves no way to open the address, so the failure path runs.
        cleanup();
        openInBrowser(address);
        QMessageBox *box = nullptr;
        // The box may appear only once events are processed, so this polls.
        QTRY_VERIFY((box = shownBox()));
        QCOMPARE(box->windowTitle(), QString::fromUtf8("信息："));
        QCOMPARE(box->text(), QString::fromUtf8("无法打开浏览器：") + named);
        // Deleted so that a later row's search does not find this box still visible.
        delete box;
    }

private:
    // Returns the first visible top-level message box, or null if none is shown.
    static QMessageBox *shownBox()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    OpenedUrls m_opened;
};

QTEST_MAIN(TestBrowserOpener)
#include "test_browseropener.moc"
