#include "OpenedUrls.h"
#include "ui/BrowserOpener.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QTest>
#include <QUrl>

namespace {

const char *const Schemes[] = {"http", "https", "file", "javascript", "mailto", "ftp", "data", "httpx"};

} // namespace

class TestBrowserOpener : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_opened.urls.clear();
        for (const char *scheme : Schemes)
            QDesktopServices::setUrlHandler(scheme, &m_opened, "open");
    }
    void cleanup()
    {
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
        QTest::newRow("a scheme that only begins with http opens nothing") << "httpx://127.0.0.1/" << false;
        QTest::newRow("a blank before the scheme opens nothing") << " http://127.0.0.1/" << false;
    }
    void opensOnlyWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        openInBrowser(address);
        QCOMPARE(m_opened.urls.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(QUrl(m_opened.urls.first()), QUrl(address));
    }

private:
    OpenedUrls m_opened;
};

QTEST_MAIN(TestBrowserOpener)
#include "test_browseropener.moc"
