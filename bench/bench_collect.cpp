// One collection of 2,000 offers from the sample marketplace on loopback, next to a bare
// libcurl loop that fetches the same addresses serially in the same request form (a new
// connection each, HTTP/1.0): the collection's own cost over the network's.
#include "bench/QuietWindow.h"
#include "collect/CollectJob.h"
#include "collect/FeedTable.h"
#include "core/CancelToken.h"
#include "core/ItemTable.h"
#include "core/WindowPort.h"
#include "tools/sample-marketplace/SampleMarketplace.h"

#include <QElapsedTimer>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rounds = 7;

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

size_t keepBody(char *data, size_t size, size_t count, void *userData)
{
    static_cast<QByteArray *>(userData)->append(data, qsizetype(size * count));
    return size * count;
}

qsizetype bareFetches(const std::vector<QByteArray> &addresses)
{
    qsizetype bytes = 0;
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
        bytes += body.size();
    }
    return bytes;
}

} // namespace

int main()
{
    MarketplaceOptions options;
    options.feeds = 4;
    options.pagesPerFeed = 25;
    options.offersPerPage = 20;
    SampleMarketplace market(options);
    if (!market.start()) {
        std::fprintf(stderr, "the sample marketplace did not start\n");
        return 1;
    }

    ItemTable table;
    FeedTable feeds;
    QuietWindow window;
    const CancelToken cancel;
    const auto collectOnce = [&] {
        QElapsedTimer timer;
        timer.start();
        CollectJob(table, feeds, window, cancel, market.indexUrl()).run();
        return double(timer.nsecsElapsed()) / 1e9;
    };
    collectOnce(); // warms the server's page cache and both clients alike

    const QByteArray base = market.indexUrl().chopped(1); // without the trailing slash
    std::vector<QByteArray> addresses;
    for (const QByteArray &target : market.requestLog())
        addresses.push_back(base + target);
    qsizetype bytes = 0;
    const auto bareOnce = [&] {
        QElapsedTimer timer;
        timer.start();
        bytes = bareFetches(addresses);
        return double(timer.nsecsElapsed()) / 1e9;
    };

    // Alternating rounds, so that neither side gets the quieter moments of the machine.
    std::vector<double> collectTimes;
    std::vector<double> bareTimes;
    for (int round = 0; round < Rounds; ++round) {
        bareTimes.push_back(bareOnce());
        collectTimes.push_back(collectOnce());
    }
    const double collect = median(collectTimes);
    const double bare = median(bareTimes);

    std::printf("offers collected: %d of %d, requests per collection: %zu, %.1f MB\n", table.rowCount() - 1,
                market.offerCount(), addresses.size(), double(bytes) / 1e6);
    std::printf("collection (median of %d):           %.3f s\n", Rounds, collect);
    std::printf("bare libcurl fetches (median of %d): %.3f s\n", Rounds, bare);
    std::printf("ratio collection/bare: median %.3f, best %.3f (goal <= 1.10)\n", collect / bare,
                *std::min_element(collectTimes.begin(), collectTimes.end()) /
                    *std::min_element(bareTimes.begin(), bareTimes.end()));
    return table.rowCount() - 1 == market.offerCount() ? 0 : 1;
}
