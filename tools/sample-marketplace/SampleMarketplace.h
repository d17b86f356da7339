#pragma once

#include <QByteArray>
#include <QDateTime>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Response;
} // namespace httplib
class SampleCatalog;

struct MarketplaceOptions
{
    int feeds = 4;
    int pagesPerFeed = 3;
    int offersPerPage = 10;
    quint16 port = 0;                             // 0: an ephemeral port on 127.0.0.1
    QDateTime now = QDateTime::currentDateTime(); // start times are made relative to this
    int delayMs = 0;                              // optional per-request delay (benchmarks of a slow server)
    int jitterMs = 0; // a further random delay of 0 to jitterMs per request: answers come shuffled
    bool brokenItemPages = false; // some item pages missing, cut short or on a port that refuses
    quint32 seed = 20140606;      // of the random delays
};

// What a correct crawl ends up with for one offer, as GBK bytes.
struct SampleOffer
{
    QByteArray startTime, name, price, regularPrice, source, itemUrl, pictureUrl, qrcodeUrl, stock;
    bool mobile = false; // platform value 2 on the item page: the row shows "是"
};

// A flash-sale marketplace on 127.0.0.1 for tests, benchmarks and the demo. Pages are made on
// request from the options, so large catalogues cost nothing until they are read.
//
// Layout of offers() (index i, in crawl order; item pages are /item/<i>.htm):
// - i = 0 and 1 start 5 minutes after `now` rounded up to the next whole minute, i = 2 six minutes
//   after it; no other offer starts at either of those two minutes.
// - mobile (platform 2, QR-code address present) when i % 3 == 1; the others show platform 1 and
//   an empty QR-code address.
// - i = 4 is mobile and has an empty picture address.
// - price exactly "￥1.00" when i % 5 is 0 or 3; source cycles 淘宝网, 天猫, 聚划算, 淘金币 by i % 4.
// - stock "0" when i % 6 == 5.
// - the page writes the name with blanks around it when i % 7 == 3 (the expected name has none);
//   some names hold "&amp;" or "&lt;b&gt;" exactly as the page writes them.
// - with brokenItemPages, the item page of i % 10 == 7 is a 404 page, that of i % 10 == 8 is cut
//   off before its stock, and that of i % 10 == 9 lies on a port where nothing listens; offers()
//   then holds what a correct collection makes of such pages.
class SampleMarketplace
{
public:
    explicit SampleMarketplace(MarketplaceOptions options = {});
    ~SampleMarketplace();
    SampleMarketplace(const SampleMarketplace &) = delete;
    SampleMarketplace &operator=(const SampleMarketplace &) = delete;

    bool start(); // binds 127.0.0.1 and serves on a thread of its own
    void stop();
    quint16 port() const;
    QByteArray indexUrl() const; // "http://127.0.0.1:<port>/"

    int offerCount() const;
    std::vector<SampleOffer> offers() const; // in the order a correct crawl appends them
    void setStock(int offerIndex, const QByteArray &stock);
    void removeStockMarker(int offerIndex); // the item page no longer shows the stock span
    std::vector<QByteArray> requestLog() const;
    int mostConnectionsAtOnce() const; // the most connections that were open at one moment

private:
    struct StockState
    {
        QByteArray stock;
        bool shown = true;
    };

    void installRoutes();
    void countConnections();
    void answerMade(); // on the connection's own thread
    void answerItem(int index, httplib::Response &response) const;
    int randomDelayMs();
    StockState stockState(int index) const;
    QByteArray baseUrl() const;

    const MarketplaceOptions m_options;
    const std::unique_ptr<const SampleCatalog> m_catalog;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::atomic<quint16> m_port = 0;
    std::atomic<int> m_openConnections = 0;
    std::atomic<int> m_mostConnections = 0;

    mutable std::mutex m_mutex;
    std::map<int, StockState> m_stock;  // guarded by m_mutex
    std::vector<QByteArray> m_requests; // guarded by m_mutex
    quint32 m_random;                   // guarded by m_mutex
};
