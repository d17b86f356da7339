// Collection and stock refresh of 1,000 offers from the sample marketplace on loopback, with item
// pages fetched side by side, against the serial floor: a bare libcurl loop that fetches the same
// addresses one after another in the same request form (a new connection each, HTTP/1.0), which
// the one-at-a-time collection cost 0.97-1.16 times. Once with every answer 50 ms late, as across
// a real network, and once without delay.
#include "bench/QuietWindow.h"
#include "collect/CollectJob.h"
#include "collect/FeedTable.h"
#include "core/CancelToken.h"
#include "core/ItemTable.h"
#include "maintain/StockRefreshJob.h"
#include "tools/sample-marketplace/SampleMarketplace.h"

#include <QElapsedTimer>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int InFlight = 6;

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

size_t keepBody(char *data, size_t size, size_t count, void *userData)
{
    static_cast<QByteArray *>(userData)->append(data, qsizetype(size * count));
    return size * count;
}

void bareFetches(const std::vector<QByteArray> &addresses)
{
    for (const QByteArray &address : addresses) {
        CURL *easy = curl_easy_init();
        QByteArray body;
        curl_easy_setopt(easy, CURLOPT_URL, address.constData());
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keepBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(easy);
        curl_easy_cleanup(easy);
    }
}

// Side-by-side and serial times of one kind of work, rounds alternating so that neither side
// gets the quieter moments of the machine.
struct Times
{
    std::vector<double> sideBySide, serial;

    void print(const char *work, int delayMs) const
    {
        const double side = median(sideBySide);
        const double alone = median(serial);
        std::printf("%s, answers %d ms late (median of %zu): side by side %.3f s, serial %.3f s\n", work,
                    delayMs, sideBySide.size(), side, alone);
        if (delayMs > 0)
            std::printf("  ratio side-by-side/serial %.3f (goal <= 0.2), side-by-side/(serial/%d) %.3f (goal "
                        "<= 1.2)\n",
                        side / alone, InFlight, side / (alone / InFlight));
        else
            std::printf("  ratio side-by-side/serial %.3f (goal <= 1.0)\n", side / alone);
    }
};

// Returns false when a run did not give every offer its row.
bool measure(int delayMs, int rounds, int &mostConnections)
{
    MarketplaceOptions options;
    options.feeds = 5;
    options.pagesPerFeed = 10;
    options.offersPerPage = 20;
    options.delayMs = delayMs;
    SampleMarketplace market(options);
    if (!market.start()) {
        std::fprintf(stderr, "the sample marketplace did not start\n");
        return false;
    }
    const QByteArray base = market.indexUrl().chopped(1); // without the trailing slash
    ItemTable table;
    FeedTable feeds;
    QuietWindow window;
    const CancelToken cancel;
    const auto collect = [&] { CollectJob(table, feeds, window, cancel, market.indexUrl()).run(); };
    const auto refresh = [&] { StockRefreshJob(table, window, cancel).run(); };

    Times collection;
    collection.sideBySide.push_back(seconds(collect));
    std::vector<QByteArray> requests;
    std::vector<QByteArray> itemPages;
    for (const QByteArray &target : market.requestLog()) {
        requests.push_back(base + target);
        if (target.startsWith("/item/"))
            itemPages.push_back(base + target);
    }
    const bool whole = table.rowCount() - 1 == market.offerCount();
    Times stock;
    for (int round = 0; round < rounds; ++round) {
        collection.serial.push_back(seconds([&] { bareFetches(requests); }));
        if (round > 0)
            collection.sideBySide.push_back(seconds(collect));
        stock.serial.push_back(seconds([&] { bareFetches(itemPages); }));
        stock.sideBySide.push_back(seconds(refresh));
    }
    std::printf("%d offers, %zu requests a collection, %zu a stock refresh\n", market.offerCount(),
                requests.size(), itemPages.size());
    collection.print("collection", delayMs);
    stock.print("stock refresh", delayMs);
    mostConnections = std::max(mostConnections, market.mostConnectionsAtOnce());
    return whole;
}

} // namespace

int main()
{
    int mostConnections = 0;
    const bool whole = measure(50, 1, mostConnections) && measure(0, 7, mostConnections);
    std::printf("most connections the marketplace saw open at once: %d (goal <= %d)\n", mostConnections,
                InFlight);
    return whole ? 0 : 1;
}
