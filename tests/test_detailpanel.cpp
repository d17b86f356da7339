/*
 * Tests DetailPanel, which fills named line edits and two picture labels from the cursor row of an
 * ItemTable, fetches the row's picture and QR code over HTTP, and for mobile rows writes goods.jpg
 * into a folder. Before each test, init builds a fresh loopback PictureServer, a temporary folder,
 * a widget holding controls the panel finds by object name, a table with its header, and the
 * panel. Desktop URL opening for six schemes is redirected to OpenedUrls, so tests see which
 * addresses would open without anything launching. Helpers add rows by column index, move the user
 * cursor and then call showDetail. Asynchronous results are awaited through QSignalSpy on
 * pictureShown and qrCodeShown, with five-second limits.
 */
#include "LocalServers.h"
#include "UnprivilegedUser.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "ui/DetailPanel.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <map>
#include <mutex>
#include <thread>

namespace {

// Encodes a solid-colour image of the given size as PNG bytes in memory; the bytes serve both as
// server replies and as goods.jpg contents.
QByteArray png(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Each picture is told apart by its size.
const QSize PictureA(30, 20), PictureB(31, 21), PictureC(32, 22);
// The QR sizes are square and differ from every picture size, so the size a box shows tells which
// fetch filled it.
const QSize QrA(40, 40), QrB(41, 41), QrC(42, 42);

// Pictures on a loopback port: /img/<name>, answered after ?delay=<ms> if given.
class PictureServer
{
public:
    PictureServer()
    {
        // The map is filled before start() is called, which is why the handler can read it without
        // taking the mutex.
        m_pictures = {{"pa", png(PictureA, Qt::red)},          {"pb", png(PictureB, Qt::green)},
                      {"pc", png(PictureC, Qt::blue)},         {"qa", png(QrA, Qt::black)},
                      {"qb", png(QrB, Qt::darkGray)},          {"qc", png(QrC, Qt::gray)},
                      {"junk", "<html>no picture here</html>"}};
        httplib::Server &server = m_local.server();
        // The route matches word characters only, so a query such as ?delay=300 never becomes part
        // of the name in matches[1].
        server.Get(R"(/img/(\w+))", [this](const httplib::Request &request, httplib::Response &response) {
            {
                // Every request is logged, unknown names included, and before any delay, so tests
                // can check that an address was never fetched.
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request.matches[1].str());
            }
            // Sleeping inside the handler lets a test make one reply arrive later than another.
            if (request.has_param("delay"))
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(std::stoi(request.get_param_value("delay"))));
            const auto found = m_pictures.find(request.matches[1].str());
            // Unknown names get a 404 with no body; "junk" is in the map, so it is answered with
            // HTML labelled image/png, which cannot be decoded as a picture.
            if (found == m_pictures.end()) {
                response.status = 404;
                return;
            }
            response.set_content(found->second.toStdString(), "image/png");
        });
        m_local.start();
    }
    // For example url("pa?delay=300") gives the server's address followed by /img/pa?delay=300.
    QByteArray url(const QByteArray &nameAndQuery) const { return m_local.url("/img/" + nameAndQuery); }
    // The picture address as item pages store it: in quotes, every slash written as \/.
    QByteArray jsonUrl(const QByteArray &nameAndQuery) const
    {
        return '"' + url(nameAndQuery).replace("/", "\\/") + '"';
    }
    std::vector<std::string> requests()
    {
        // A copy is returned under the lock, so a test can compare it while handler threads may
        // still be appending.
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    std::map<std::string, QByteArray> m_pictures; // fixed before the server starts
    std::mutex m_mutex;
    std::vector<std::string> m_requests; // guarded by m_mutex
    testing::LocalServer m_local;        // last: stops before the state its handler reads goes
};

// Fields in the order addRow writes them: time through insertRow, then columns 2, 4, 5, 7, 8, 10
// and 11.
struct Row
{
    QByteArray time, price, mobile, stock, address, picture, regularPrice, qrcode;
};

// Records the addresses the desktop would have opened.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // The slot name must match the "open" string given to QDesktopServices::setUrlHandler, which
    // calls it in place of the system handler.
    void open(const QUrl &url) { urls.append(url); }
};

QSize shownSize(const QLabel *box)
{
    // A label without a pixmap reports an empty size, which matches none of the picture or QR
    // sizes.
    return box->pixmap().size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file reads as an empty array, so comparisons against earlier
    // contents still work.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test gets its own server, folder, widgets, table and panel from init, so no picture, file
// or cursor carries over between tests.
class TestDetailPanel : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_server = std::make_unique<PictureServer>();
        m_folder = std::make_unique<QTemporaryDir>();
        m_box = std::make_unique<QWidget>();
        // These object names are the ones the panel looks up; the edits and labels are children of
        // m_box, which owns them.
        for (const char *name :
             {"编辑框秒杀价", "编辑框原价", "编辑框总库存", "编辑框秒杀时间", "编辑框秒杀地址"})
            (new QLineEdit(m_box.get()))->setObjectName(QString::fromUtf8(name));
        for (const char *name : {"图片框1", "图片框二维码"})
            (new QLabel(m_box.get()))->setObjectName(QString::fromUtf8(name));
        m_table = std::make_unique<ItemTable>();
        m_table->writeHeader();
        // The panel keeps the table and the box and writes goods.jpg into the folder path given
        // here.
        m_panel = std::make_unique<DetailPanel>(*m_table, m_box.get(), m_folder->path());
        m_opened = std::make_unique<OpenedUrls>();
        // Schemes the panel is expected to refuse are also routed here, so a wrongly opened
        // address would show up in m_opened.
        for (const char *scheme : {"http", "https", "file", "javascript", "mailto", "ftp"})
            QDesktopServices::setUrlHandler(scheme, m_opened.get(), "open");
    }
    void cleanup()
    {
        // Handlers are removed before m_opened is replaced, so QDesktopServices is never left
        // pointing at a destroyed receiver.
        for (const char *scheme : {"http", "https", "file", "javascript", "mailto", "ftp"})
            QDesktopServices::unsetUrlHandler(scheme);
        // The panel goes before the box and the table it refers to; the server is stopped last.
        m_panel.reset();
        m_box.reset();
        m_table.reset();
        m_server.reset();
    }

    void nonMobileRowClearsTheQrCodeAndLeavesGoodsJpg()
    {
        // goods.jpg and the QR box are seeded first, so the test can show the row clears one and
        // leaves the other alone.
        writeGoodsJpg("earlier");
        qrBox()->setPixmap(QPixmap(QrA));
        // The mobile column is empty, so this row is not mobile even though it carries a QR
        // address.
        const int row = addRow({GBK("10:00"), GBK("￥9.90"), "", "120", "http://127.0.0.1/item/1",
                                m_server->jsonUrl("pa"), GBK("￥19.90"), m_server->url("qb")});
        QSignalSpy pictureShown(m_panel.get(), &DetailPanel::pictureShown);
        moveTo(row);

        // The fields are there before any picture has come in.
        QCOMPARE(edit("编辑框秒杀价"), QStringLiteral("￥9.90"));
        QCOMPARE(edit("编辑框原价"), QStringLiteral("￥19.90"));
        QCOMPARE(edit("编辑框总库存"), QStringLiteral("120"));
        QCOMPARE(edit("编辑框秒杀时间"), QStringLiteral("10:00"));
        QCOMPARE(edit("编辑框秒杀地址"), QStringLiteral("http://127.0.0.1/item/1"));
        // The QR box is already empty right after showDetail, before any reply has come in.
        QVERIFY(qrBox()->pixmap().isNull());

        QVERIFY(pictureShown.wait(5000));
        QCOMPARE(shownSize(pictureBox()), PictureA);
        QCOMPARE(readFile(goodsJpg()), QByteArray("earlier"));
        // Only the picture was requested; a non-mobile row's QR address is never fetched.
        QCOMPARE(m_server->requests(), std::vector<std::string>{"pa"});
    }

    void mobileRowShowsItsQrCodeAndWritesGoodsJpg()
    {
        // Both addresses are valid; the picture arrives through a JSON-style quoted address and
        // the QR code through a plain one.
        const int row = addMobileRow(m_server->jsonUrl("pb"), m_server->url("qb"));
        QSignalSpy qrShown(m_panel.get(), &DetailPanel::qrCodeShown);
        moveTo(row);
        QVERIFY(qrShown.wait(5000));
        QCOMPARE(shownSize(qrBox()), QrB);
        QTRY_COMPARE(shownSize(pictureBox()), PictureB);

        const QByteArray written = readFile(goodsJpg());
        QBuffer buffer;
        buffer.setData(written);
        buffer.open(QIODevice::ReadOnly);
        // The format is sniffed from the written bytes, not from the file name, so this proves
        // real JPEG data was written.
        QCOMPARE(QImageReader::imageFormat(&buffer), QByteArray("jpeg"));
        // goods.jpg holds the QR code, at the QR code's size, not the picture.
        QCOMPARE(QImage::fromData(written).size(), QrB);
    }

    void mobileRowWithoutPictureAddressKeepsTheQrCode()
    {
        showQrOf(addMobileRow(m_server->jsonUrl("pb"), m_server->url("qb")));
        const QByteArray goods = readFile(goodsJpg());

        // An empty picture address on a mobile row; column 2 is then overwritten with plain text
        // to check the edits still follow the table.
        const int row = addMobileRow("", m_server->url("qc"));
        m_table->setCell(row, 2, "7.00");
        moveTo(row);
        QCOMPARE(edit("编辑框秒杀价"), QStringLiteral("7.00"));
        QVERIFY(pictureBox()->pixmap().isNull());
        QCOMPARE(shownSize(qrBox()), QrB); // a QR code fetch would have cleared the box first
        QCOMPARE(readFile(goodsJpg()), goods);
        const std::vector<std::string> requests = m_server->requests();
        // Neither the picture nor the QR code of this row was fetched.
        QCOMPARE(std::count(requests.begin(), requests.end(), "qc"), 0);
    }

    // goods.jpg holds the QR code of the row shown before; it must not stand in for this row's.
    void failedConversionShowsNoOtherRowsQrCode()
    {
        showQrOf(addMobileRow(m_server->jsonUrl("pb"), m_server->url("qb")));
        const QByteArray goods = readFile(goodsJpg());
        QVERIFY(!goods.isEmpty());

        QSignalSpy qrShown(m_panel.get(), &DetailPanel::qrCodeShown);
        // The QR reply is HTML, so decoding fails, yet qrCodeShown is still emitted, which is what
        // the wait relies on.
        moveTo(addMobileRow(m_server->jsonUrl("pa"), m_server->url("junk")));
        QVERIFY(qrShown.wait(5000));
        // The box is left empty rather than showing the earlier row's QR code, and goods.jpg keeps
        // that earlier code.
        QVERIFY(qrBox()->pixmap().isNull());
        QCOMPARE(readFile(goodsJpg()), goods);
    }

    void unwritableFolderStillShowsTheRowsOwnQrCode()
    {
        // A plain file where the folder should be: goods.jpg can never be written there.
        const QString notAFolder = m_folder->filePath("program");
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A second panel on the same widgets and table; only this one's showDetail is called, so
        // the QR code it shows comes from its own fetch.
        DetailPanel panel(*m_table, m_box.get(), notAFolder);

        QSignalSpy qrShown(&panel, &DetailPanel::qrCodeShown);
        const int row = addMobileRow(m_server->jsonUrl("pa"), m_server->url("qc"));
        // The cursor is moved directly here because moveTo would drive m_panel instead of the
        // local panel.
        m_table->userMoveCursor(m_table->rowId(row), row, 1);
        panel.showDetail();
        QVERIFY(qrShown.wait(5000));
        QCOMPARE(shownSize(qrBox()), QrC);
    }

    void aFolderWithoutWriteAccess_data()
    {
        // Whether goods.jpg itself may be written, and the QR size it should hold once the fetch
        // is done.
        QTest::addColumn<bool>("goodsJpgWritable");
        QTest::addColumn<QSize>("goodsJpgSize");
        QTest::newRow("gets a writable goods.jpg rewritten in place") << true << QrC;
        QTest::newRow("keeps a read-only goods.jpg, and the box shows no earlier QR code") << false << QrA;
    }
    void aFolderWithoutWriteAccess()
    {
        QFETCH(bool, goodsJpgWritable);
        QFETCH(QSize, goodsJpgSize);
        // goods.jpg starts as a PNG of QrA, so a rewrite shows up as a change to QrC.
        writeGoodsJpg(png(QrA, Qt::black));
        const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        const QFile::Permissions writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
        const QFile::Permissions traversable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        QFile::setPermissions(goodsJpg(), goodsJpgWritable ? readable | writable : readable);
        // The folder becomes read and traverse only, so no new file can be created in it; only an
        // existing writable goods.jpg can change.
        QFile::setPermissions(m_folder->path(), readable | traversable);
        // The guard restores full folder permissions on every exit, including QSKIP and failed
        // checks, so QTemporaryDir can remove the folder.
        const auto restore = qScopeGuard([this, all = readable | writable | traversable] {
            QFile::setPermissions(m_folder->path(), all);
        });
        {
            // The fetch runs inside the lifetime of a testing::UnprivilegedUser; if it reports a
            // failure, the test is skipped with that text.
            const testing::UnprivilegedUser user;
            if (!user.failure().isEmpty())
                QSKIP(user.failure().constData());
            QSignalSpy qrShown(m_panel.get(), &DetailPanel::qrCodeShown);
            moveTo(addMobileRow(m_server->jsonUrl("pa"), m_server->url("qc")));
            QVERIFY(qrShown.wait(5000));
        }
        // The box shows the row's own QR code in both cases, whether goods.jpg could be written or
        // not.
        QCOMPARE(shownSize(qrBox()), QrC);
        QCOMPARE(QImage::fromData(readFile(goodsJpg())).size(), goodsJpgSize);
        // Hidden entries are listed too, so any leftover temporary file would fail this check.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"goods.jpg"});
    }

    // Replies for the rows passed over must not be shown. They would come in before the cursor
    // row's, which are the slowest, so once those are shown the others have had their turn.
    void fastMovesEndOnTheCursorRow()
    {
        // Delays of 300, 100 and 900 ms: both rows passed over answer before the cursor row,
        // giving stale replies every chance to be shown.
        const int first = addMobileRow(m_server->jsonUrl("pa?delay=300"), m_server->url("qa?delay=300"));
        const int second = addMobileRow(m_server->jsonUrl("pb?delay=100"), m_server->url("qb?delay=100"));
        const int last = addMobileRow(m_server->jsonUrl("pc?delay=900"), m_server->url("qc?delay=900"));
        // Column 5 holds the stock; a distinct value shows the edits belong to the last row and
        // are not overwritten by late replies.
        m_table->setCell(last, 5, "33");
        QSignalSpy pictureShown(m_panel.get(), &DetailPanel::pictureShown);
        QSignalSpy qrShown(m_panel.get(), &DetailPanel::qrCodeShown);
        moveTo(first);
        moveTo(second);
        moveTo(last);
        QCOMPARE(edit("编辑框总库存"), QStringLiteral("33"));

        QTRY_COMPARE_WITH_TIMEOUT(shownSize(pictureBox()), PictureC, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(shownSize(qrBox()), QrC, 5000);
        // One emission each proves the stale replies were dropped, not shown and then replaced.
        QCOMPARE(pictureShown.count(), 1);
        QCOMPARE(qrShown.count(), 1);
        QCOMPARE(QImage::fromData(readFile(goodsJpg())).size(), QrC);
        QCOMPARE(edit("编辑框总库存"), QStringLiteral("33"));
    }

    void noCursorClearsThePanel()
    {
        moveTo(addMobileRow(m_server->jsonUrl("pa"), m_server->url("qa")));
        QTRY_COMPARE(shownSize(qrBox()), QrA);
        // One row is left, so the added row and the cursor on it are gone.
        m_table->setRowCount(1); // the cursor goes with its row
        m_panel->showDetail();
        // With no cursor row the edits are emptied as well as both boxes.
        QCOMPARE(edit("编辑框秒杀价"), QString());
        QCOMPARE(edit("编辑框秒杀地址"), QString());
        QVERIFY(pictureBox()->pixmap().isNull());
        QVERIFY(qrBox()->pixmap().isNull());
    }

    void aRowThatLeavesTheTableEmptiesThePanel_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("emptied");
        // Four ways the table can change; only those that remove the row being shown should empty
        // the panel.
        QTest::newRow("a collection emptying the table empties the panel") << "collection" << true;
        QTest::newRow("the zero-stock filter removing the row shown empties the panel") << "filter" << true;
        QTest::newRow("deleting the row shown empties the panel") << "deletion" << true;
        QTest::newRow("deleting another row leaves the panel as it is") << "other row" << false;
    }
    void aRowThatLeavesTheTableEmptiesThePanel()
    {
        QFETCH(QString, change);
        QFETCH(bool, emptied);
        // A non-mobile row with stock 8, so the zero-stock filter keeps it and deleting it leaves
        // the shown row in place.
        const int other = addRow({"09:00", "2.00", {}, "8", "http://127.0.0.1/item/1", {}, "4.00", {}});
        const int shown = addMobileRow(m_server->jsonUrl("pa"), m_server->url("qa"));
        // Stock 0 makes the shown row the only one the filter on column 5 removes.
        m_table->setCell(shown, 5, "0");
        showQrOf(shown);
        QTRY_COMPARE(shownSize(pictureBox()), PictureA);

        if (change == "collection") {
            m_table->resetTable();
            m_table->setRowCount(1);
        } else if (change == "filter") {
            m_table->deleteRowsWhere(5, [](const QByteArray &stock) { return stock == "0"; });
        } else {
            m_table->deleteRow(change == "deletion" ? shown : other);
        }
        // The panel is cleared only through this call, after the table has changed.
        m_panel->clearIfRowGone();
        for (const char *box :
             {"编辑框秒杀价", "编辑框原价", "编辑框总库存", "编辑框秒杀时间", "编辑框秒杀地址"})
            QCOMPARE(edit(box).isEmpty(), emptied);
        QCOMPARE(pictureBox()->pixmap().isNull(), emptied);
        QCOMPARE(qrBox()->pixmap().isNull(), emptied);
        // An emptied panel has no address to open; otherwise the shown row's address opens once.
        m_panel->openShownAddress();
        QCOMPARE(openedUrls().size(), emptied ? 0 : 1);
    }

    void doubleClickOpensTheCursorRowsAddress_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QString>("opened");
        QTest::newRow("a web address opens")
            << QByteArray("http://127.0.0.1/item/7.htm") << "http://127.0.0.1/item/7.htm";
        // The address is stored as GBK bytes and must open as the same Unicode characters.
        QTest::newRow("a Chinese address opens as its characters")
            << GBK("https://127.0.0.1/搜索?q=秒杀") << QStringLiteral("https://127.0.0.1/搜索?q=秒杀");
        QTest::newRow("an empty address opens nothing") << QByteArray() << QString();
        // A file address is refused even though a handler for file is registered.
        QTest::newRow("a file address opens nothing") << QByteArray("file:///etc/passwd") << QString();
    }
    void doubleClickOpensTheCursorRowsAddress()
    {
        QFETCH(QByteArray, address);
        QFETCH(QString, opened);
        const int row = addRow({"10:00", "1", "", "5", address, "", "", ""});
        // The cursor is put on column 2, not 1, and showDetail is never called; the address comes
        // from the cursor row itself.
        m_table->userMoveCursor(m_table->rowId(row), row, 2);
        m_panel->openCursorRow();
        QCOMPARE(openedUrls(), opened.isEmpty() ? QStringList() : QStringList{opened});
    }

    void doubleClickWithoutCursorOpensNothing()
    {
        // No rows were added, so there is no cursor row to open.
        m_panel->openCursorRow();
        QVERIFY(m_opened->urls.isEmpty());
    }

    void viewButtonOpensTheTextOfTheAddressBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");
        QTest::newRow("an empty box opens nothing") << QString() << QString();
        QTest::newRow("an address the user typed opens") << "https://127.0.0.1/typed"
                                                         << "https://127.0.0.1/typed";
        // Script and mail addresses are refused even though handlers for both schemes are
        // registered.
        QTest::newRow("a script address opens nothing") << "javascript:alert(1)" << QString();
        QTest::newRow("a mail address opens nothing") << "mailto:someone@127.0.0.1" << QString();
    }
    void viewButtonOpensTheTextOfTheAddressBox()
    {
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        // The box is filled directly, without showDetail, so only its text can be opened.
        m_box->findChild<QLineEdit *>(QStringLiteral("编辑框秒杀地址"))->setText(typed);
        m_panel->openShownAddress();
        QCOMPARE(openedUrls(), opened.isEmpty() ? QStringList() : QStringList{opened});
    }

    // The box shows the start of a long address; unedited, it stands for the whole address.
    void viewButtonOpensTheRowsWholeAddressUntilTheBoxIsEdited_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("opensTheRow");
        QTest::newRow("the box as shown opens the whole address") << QString() << true;
        QTest::newRow("a text typed over it opens as typed") << "https://127.0.0.1/typed" << false;
    }
    void viewButtonOpensTheRowsWholeAddressUntilTheBoxIsEdited()
    {
        QFETCH(QString, typed);
        QFETCH(bool, opensTheRow);
        // A 6000-character ASCII address, far longer than the box is expected to show.
        const QByteArray address = "http://127.0.0.1/item?id=" + QByteArray(6000, '7');
        const int row = addRow({"09:30", "1.00", "", "8", address, "", "3.00", ""});
        m_table->userMoveCursor(m_table->rowId(row), row, 1);
        m_panel->showDetail();
        auto *box = m_box->findChild<QLineEdit *>(QStringLiteral("编辑框秒杀地址"));
        // The box must show a shortened text, or the test could not tell the row's address from
        // the box's text.
        QVERIFY(box->text().size() < address.size());
        if (!typed.isEmpty()) {
            // Typing over the whole text simulates a user edit, after which the typed text is what
            // opens.
            box->selectAll();
            QTest::keyClicks(box, typed);
        }
        m_panel->openShownAddress();
        // fromLatin1 is enough because the address is plain ASCII.
        QCOMPARE(openedUrls(), QStringList{opensTheRow ? QString::fromLatin1(address) : typed});
    }

    void missingControlsAreTolerated()
    {
        QWidget empty;
        // The widget has none of the named controls, so the panel finds no edits or labels at all.
        DetailPanel panel(*m_table, &empty, m_folder->path());
        const int row = addMobileRow(m_server->jsonUrl("pa"), m_server->url("qa"));
        m_table->userMoveCursor(m_table->rowId(row), row, 1);
        QSignalSpy qrShown(&panel, &DetailPanel::qrCodeShown);
        panel.showDetail();
        // The QR fetch still runs and signals even with no label to show it in.
        QVERIFY(qrShown.wait(5000));
        panel.openShownAddress();
        // With no address box there is nothing to open.
        QVERIFY(m_opened->urls.isEmpty());
    }

private:
    int addRow(const Row &row)
    {
        // Rows are appended at the current row count, so the returned number is the new row's
        // index.
        const int number = m_table->rowCount();
        m_table->insertRow(row.time, number);
        m_table->setCell(number, 2, row.price);
        m_table->setCell(number, 4, row.mobile);
        m_table->setCell(number, 5, row.stock);
        m_table->setCell(number, 7, row.address);
        m_table->setCell(number, 8, row.picture);
        m_table->setCell(number, 10, row.regularPrice);
        m_table->setCell(number, 11, row.qrcode);
        return number;
    }
    int addMobileRow(const QByteArray &picture, const QByteArray &qrcode)
    {
        // GBK("是") in column 4 marks the row as mobile; the other fields are fixed values.
        return addRow({"09:30", "1.00", GBK("是"), "8", "http://127.0.0.1/item/2", picture, "3.00", qrcode});
    }
    void moveTo(int row)
    {
        // The cursor is set the way a user move would set it, on column 1, and showDetail is then
        // called explicitly.
        m_table->userMoveCursor(m_table->rowId(row), row, 1);
        m_panel->showDetail();
    }
    void showQrOf(int row)
    {
        // The spy is created before the move, so an emission during showDetail itself is not
        // missed.
        QSignalSpy qrShown(m_panel.get(), &DetailPanel::qrCodeShown);
        moveTo(row);
        QVERIFY(qrShown.wait(5000));
    }
    QString edit(const char *name) const
    {
        return m_box->findChild<QLineEdit *>(QString::fromUtf8(name))->text();
    }
    QLabel *pictureBox() const { return m_box->findChild<QLabel *>(QStringLiteral("图片框1")); }
    QLabel *qrBox() const { return m_box->findChild<QLabel *>(QStringLiteral("图片框二维码")); }
    QString goodsJpg() const { return m_folder->filePath("goods.jpg"); }
    // The file is closed when it goes out of scope, so its bytes are on disk before the panel
    // reads the folder.
    void writeGoodsJpg(const QByteArray &bytes)
    {
        QFile file(goodsJpg());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList openedUrls() const
    {
        // Converting to strings makes a failed comparison print readable addresses.
        QStringList texts;
        for (const QUrl &url : m_opened->urls)
            texts << url.toString();
        return texts;
    }

    // Each member is replaced by make_unique in init, which destroys the previous test's object
    // first.
    std::unique_ptr<PictureServer> m_server;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QWidget> m_box;
    std::unique_ptr<ItemTable> m_table;
    std::unique_ptr<DetailPanel> m_panel;
    std::unique_ptr<OpenedUrls> m_opened;
};

// QTEST_MAIN creates the application object the widgets, pixmaps and signal waits need.
QTEST_MAIN(TestDetailPanel)
#include "test_detailpanel.moc"
