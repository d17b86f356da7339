#include "ExportSampleTable.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "files/AtomicFile.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Chromium = QStringLiteral("/usr/bin/chromium");

// A page with Chinese names, markup in a name and ampersands in the addresses. Pictures
// point at files that do not exist beside the page, so nothing leaves the machine.
QByteArray samplePage()
{
    ItemTable table;
    table.writeHeader();
    const auto addRow = [&table](const char *time, const char *name, const char *source, const char *stock) {
        const int row = table.rowCount();
        table.insertRow(time, row);
        table.setCell(row, 1, utf8ToGbk(name));
        table.setCell(row, 2, "99.00");
        table.setCell(row, 3, utf8ToGbk(source));
        table.setCell(row, 5, stock);
        table.setCell(row, 7, "http://127.0.0.1:1/item.htm?id=1&spm=a");
        table.setCell(row, 8, "picture.jpg");
        table.setCell(row, 10, "199.00");
    };
    addRow("10:00", "小米手环 <b>新款</b> & 包邮", "天猫", "25");
    addRow("12:30", "羽绒服 \"冬季\" 'M码'", "淘宝网", "3");
    return exportFile(table, ExportFormat::Html);
}

QByteArray runChromium(const QTemporaryDir &folder, const QStringList &action)
{
    QProcess chromium;
    chromium.setProcessChannelMode(QProcess::SeparateChannels);
    // No network beyond the page itself: every host name fails to resolve.
    chromium.start(Chromium,
                   QStringList{"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                               "--no-first-run", "--disable-background-networking",
                               "--disable-component-update", "--disable-sync",
                               "--host-resolver-rules=MAP * ~NOTFOUND", "--lang=zh-CN",
                               "--user-data-dir=" + folder.filePath("profile"), "--window-size=1000,600"} +
                       action + QStringList{"file://" + folder.filePath("export.html")});
    if (!chromium.waitForFinished(60000)) {
        chromium.kill();
        chromium.waitForFinished();
        return {};
    }
    return chromium.readAllStandardOutput();
}

} // namespace

class TestHtmlExportBrowser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void theBrowserShowsEscapedMarkupAsText();
    void theScreenshotShowsTheTable();

private:
    QTemporaryDir m_folder;
};

void TestHtmlExportBrowser::init()
{
    if (!QFile::exists(Chromium))
        QSKIP("chromium is not installed");
    QVERIFY(!writeFileAtomically(m_folder.filePath("export.html"), QByteArrayList{samplePage()}).failed());
}

void TestHtmlExportBrowser::theBrowserShowsEscapedMarkupAsText()
{
    const QString dom = QString::fromUtf8(runChromium(m_folder, {"--dump-dom"}));
    QVERIFY2(!dom.isEmpty(), "chromium gave no DOM");

    // The page declares no character set; the browser must still read GBK.
    QVERIFY(dom.contains(u"小米手环 &lt;b&gt;新款&lt;/b&gt; &amp; 包邮"));
    QVERIFY(dom.contains(u"羽绒服 \"冬季\" 'M码'"));
    QVERIFY(!dom.contains(u"<b>"));
    // The reference in the address reads back as one ampersand.
    QVERIFY(dom.contains(u"href=\"http://127.0.0.1:1/item.htm?id=1&amp;spm=a\""));
    QVERIFY(dom.contains(u"<td>序号</td>") && dom.contains(u"<td>天猫</td>"));
}

void TestHtmlExportBrowser::theScreenshotShowsTheTable()
{
    const QString png = m_folder.filePath("export.png");
    runChromium(m_folder, {"--screenshot=" + png});

    const QImage shot(png);
    QVERIFY2(!shot.isNull(), "chromium wrote no readable screenshot");
    QCOMPARE(shot.size(), QSize(1000, 600));
    // Text, grid lines and links: a blank or single-colour page has far fewer colours.
    QSet<QRgb> colours;
    int inked = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            colours.insert(pixel);
            inked += qGray(pixel) < 128;
        }
    }
    QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
    QVERIFY2(inked > 2000, qPrintable(QString::number(inked)));
}

QTEST_GUILESS_MAIN(TestHtmlExportBrowser)
#include "test_htmlexportbrowser.moc"
