#include "LocalServers.h"
#include "RecordingWindowPort.h"
#include "SampleRows.h"
#include "core/CancelToken.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "maintain/StockRefreshJob.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <functional>

namespace {

QByteArray itemPage(const char *stock)
{
    return GBK("<html><body><div>库存：<span id=\"J_SpanStock\" class=\"count\">") + QByteArray(stock) +
           GBK("</span>件</div></body></html>");
}

// Item pages on a loopback port: /stock/<n> shows a stock of n, /gone shows no stock
// marker. `onFetch` runs inside each request, before it is answered.
class ItemServer
{
public:
    ItemServer()
    {
        httplib::Server &server = m_local.server();
        server.Get(R"(/stock/(\d+))", [this](const httplib::Request &request, httplib::Response &response) {
            onRequest(request.path);
            response.set_content(itemPage(request.matches[1].str().c_str()).toStdString(), "text/html");
        });
        server.Get("/gone", [this](const httplib::Request &request, httplib::Response &response) {
            onRequest(request.path);
            response.set_content(GBK("<html><body>此商品已下架</body></html>").toStdString(), "text/html");
        });
        m_local.start();
    }
    QByteArray url(const char *path) const { return m_local.url(path); }
    int requestCount() const { return m_requests; }

    std::function<void(const std::string &path)> onFetch; // set before the job runs

private:
    void onRequest(const std::string &path)
    {
        ++m_requests;
        if (onFetch)
            onFetch(path);
    }

    std::atomic<int> m_requests{0};
    testing::LocalServer m_local; // last: stops before the state its handlers read goes
};

// A table of `addresses.size()` data rows, each with the stock "old", the mobile flag and a
// QR-code address, which the refresh must leave alone.
void fillTable(ItemTable &table, const QByteArrayList &addresses)
{
    table.writeHeader();
    for (const QByteArray &address : addresses) {
        const int row = table.rowCount();
        table.insertRow("10:00", row);
        table.setCell(row, 4, GBK("是"));
        table.setCell(row, 5, "old");
        table.setCell(row, 7, address);
        table.setCell(row, 11, "http://qr.example.com/q.png");
    }
}

QByteArrayList column(const ItemTable &table, int column)
{
    QByteArrayList texts;
    for (int row = 1; row < table.rowCount(); ++row)
        texts.append(*table.getCell(row, column));
    return texts;
}

} // namespace

class TestStockRefresh : public QObject
{
    Q_OBJECT

private slots:
    void rewritesEveryStockCountFromTheItemPage();
    void headerRowAloneShowsTheMessageAndLeavesTheLabel();
    void aCancelStopsTheRunWithoutTouchingTheRowBeingFetched();
    void aStopAsTheRunEndsLeavesItEnded();
    void rowsRemovedMeanwhileAreLeftAlone();
    void eachRowGetsItsOwnPagesStock_data();
    void eachRowGetsItsOwnPagesStock();
};

void TestStockRefresh::rewritesEveryStockCountFromTheItemPage()
{
    ItemServer server;
    ItemTable table;
    fillTable(table, {server.url("/stock/42"), server.url("/gone"), QByteArray(), server.url("/stock/0"),
                      "http://127.0.0.1:1/closed"});
    RecordingWindowPort window;
    CancelToken cancel;
    StockRefreshJob(table, window, cancel).run();

    // A page without the marker, an empty address and an unreachable page all empty the count.
    QCOMPARE(column(table, 5), (QByteArrayList{"42", "", "", "0", ""}));
    QCOMPARE(column(table, 4), QByteArrayList(5, GBK("是")));
    QCOMPARE(column(table, 11), QByteArrayList(5, "http://qr.example.com/q.png"));
    QCOMPARE(server.requestCount(), 3);
    QCOMPARE(window.statuses(), (QList<JobStatus>{{JobStatus::RefreshingStock}, {JobStatus::OfferCount, 5}}));
    QCOMPARE(window.messages(), QList<JobMessage>{{.kind = JobMessage::StockRefreshed}});
    // The bar counts the pages from empty, and is full only once the label gives the count.
    const QByteArrayList shown = window.shown();
    QCOMPARE(shown.mid(0, 2), (QByteArrayList{"bar 0", "refreshing stock"}));
    QCOMPARE(shown.mid(shown.size() - 2), (QByteArrayList{"offers 5", "bar 100"}));
    const QList<long long> progress = window.progress();
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    QCOMPARE(progress.count(100), 1);
    QVERIFY(progress.size() > 2); // positions between the ends
}

void TestStockRefresh::headerRowAloneShowsTheMessageAndLeavesTheLabel()
{
    ItemTable table;
    table.writeHeader();
    RecordingWindowPort window;
    CancelToken cancel;
    StockRefreshJob(table, window, cancel).run();

    QCOMPARE(window.messages(), QList<JobMessage>{{.kind = JobMessage::NothingToRefresh}});
    QVERIFY(window.statuses().isEmpty());
}

void TestStockRefresh::aCancelStopsTheRunWithoutTouchingTheRowBeingFetched()
{
    ItemServer server;
    ItemTable table;
    fillTable(table, {server.url("/stock/1"), server.url("/stock/2"), server.url("/stock/3")});
    RecordingWindowPort window;
    CancelToken cancel;
    // The page of row 2 is answered only once the pages beside it have been written and the run
    // has been cancelled.
    server.onFetch = [&](const std::string &path) {
        if (path != "/stock/2")
            return;
        QTRY_VERIFY_WITH_TIMEOUT(column(table, 5) == (QByteArrayList{"1", "old", "3"}), 30000);
        cancel.cancel();
    };
    StockRefreshJob(table, window, cancel).run();

    QCOMPARE(column(table, 5), (QByteArrayList{"1", "old", "3"}));
    QCOMPARE(window.statuses(), QList<JobStatus>{{JobStatus::RefreshingStock}});
    QVERIFY(window.messages().isEmpty());
    QVERIFY(!window.progress().contains(100));
}

void TestStockRefresh::aStopAsTheRunEndsLeavesItEnded()
{
    // The stop comes while the run shows its last box: the run had ended, and says so alone.
    class StoppingWindow : public RecordingWindowPort
    {
    public:
        CancelToken *cancel = nullptr;
        void showClosingMessage(const JobMessage &message) override
        {
            cancel->cancel();
            RecordingWindowPort::showClosingMessage(message);
        }
    };
    ItemServer server;
    ItemTable table;
    fillTable(table, {server.url("/stock/4")});
    StoppingWindow window;
    CancelToken cancel;
    window.cancel = &cancel;
    QVERIFY(StockRefreshJob(table, window, cancel).run());
    QCOMPARE(window.messages(), QList<JobMessage>{{.kind = JobMessage::StockRefreshed}});
    QCOMPARE(window.progress().last(), 100);
}

void TestStockRefresh::rowsRemovedMeanwhileAreLeftAlone()
{
    ItemServer server;
    ItemTable table;
    fillTable(table, {server.url("/stock/7"), server.url("/stock/8"), server.url("/stock/9")});
    server.onFetch = [&table](const std::string &path) {
        if (path == "/stock/7")
            table.setRowCount(2);
    };
    RecordingWindowPort window;
    CancelToken cancel;
    StockRefreshJob(table, window, cancel).run();

    QCOMPARE(column(table, 5), QByteArrayList{"7"});
    QCOMPARE(window.statuses(), (QList<JobStatus>{{JobStatus::RefreshingStock}, {JobStatus::OfferCount, 1}}));
    QCOMPARE(window.messages(), QList<JobMessage>{{.kind = JobMessage::StockRefreshed}});
}

void TestStockRefresh::eachRowGetsItsOwnPagesStock_data()
{
    addWaysOfAnswering();
}

void TestStockRefresh::eachRowGetsItsOwnPagesStock()
{
    SampleMarketplace market(currentWayOfAnswering());
    QVERIFY(market.start());
    // The table as collected, every count since changed on the marketplace.
    ItemTable table;
    table.writeHeader();
    std::vector<SampleOffer> offers = market.offers();
    for (const SampleOffer &offer : offers) {
        const int row = table.rowCount();
        table.insertRow(offer.startTime, row);
        for (int column = 1; column < ItemTable::ColumnCount; ++column)
            table.setCell(row, column, rowOf(offer)[size_t(column)]);
    }
    for (int index = 0; index < market.offerCount(); ++index) {
        if (index % 4 == 1)
            market.removeStockMarker(index);
        else
            market.setStock(index, QByteArray::number(1000 + index));
    }
    RecordingWindowPort window;
    CancelToken cancel;
    StockRefreshJob(table, window, cancel).run();

    QCOMPARE(firstRowDifferingFrom(table, market.offers()), -1);
    QCOMPARE(window.messages(), QList<JobMessage>{{.kind = JobMessage::StockRefreshed}});
    QVERIFY2(market.mostConnectionsAtOnce() > 1, "item pages are read side by side");
    QVERIFY(market.mostConnectionsAtOnce() <= 6);
}

QTEST_GUILESS_MAIN(TestStockRefresh)
#include "test_stockrefresh.moc"
