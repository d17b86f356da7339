// The memory a collection needs for one feed whose body is a huge JSON array of empty objects,
// `{"more":"…","x":[{},{},…]}`, served from loopback at several sizes up to the fetch limit:
// the process's peak resident size while the feed is read and its resident size afterwards,
// against where it stood before. An ordinary feed is read first and must still give its listing.
// Goal: at most 256 MB peak and back to within 20 MB. An optional argument caps the largest
// size in MiB.
#include "bench/MemoryProbe.h"
#include "bench/QuietWindow.h"
#include "collect/CollectJob.h"
#include "collect/FeedTable.h"
#include "core/CancelToken.h"
#include "core/ItemTable.h"
#include "core/PageFetcher.h"
#include "core/WindowPort.h"

#include <httplib.h>

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Serves /feed/<bytes>/whole as a hostile feed of that length, /feed/<bytes>/cut as the
// first bytes of a longer one, /feed/<bytes>/bad with a syntax error near its end, made up as it is sent so
// that the server holds none of it, and /ordinary as a small real feed.
class FeedServer
{
public:
    FeedServer()
    {
        m_server.Get(R"(/feed/(\d+)/(whole|cut|bad))",
                     [this](const httplib::Request &request, httplib::Response &response) {
                         const size_t length = std::stoul(request.matches[1]);
                         // A cut body is the start of a longer one, as the fetch limit leaves it: not JSON.
                         // A bad body is a whole one with a stray brace near its end.
                         const std::string shape = request.matches[2];
                         const size_t whole = shape == "cut" ? length + 2 : length;
                         const size_t stray = shape == "bad" ? length - 5 : length;
                         response.set_content_provider(
                             length, "application/json",
                             [this, whole, stray](size_t offset, size_t size, httplib::DataSink &sink) {
                                 QByteArray bytes = hostileBytes(whole, offset, size);
                                 if (stray >= offset && stray < offset + size_t(bytes.size()))
                                     bytes[qsizetype(stray - offset)] = '{';
                                 return sink.write(bytes.constData(), size_t(bytes.size()));
                             });
                     });
        m_server.Get("/ordinary", [this](const httplib::Request &, httplib::Response &response) {
            QByteArray more = listing();
            more.replace("/", "\\/");
            const QByteArray body = "$rundata.parameters.get('cb')({\"more\":\"" + more +
                                    "\",\"total\":3,\"items\":[{\"id\":1},{\"id\":2},{\"id\":3}]});";
            response.set_content(body.constData(), size_t(body.size()), "application/json");
        });
        m_server.Get("/list/1.html", [this](const httplib::Request &, httplib::Response &response) {
            ++m_listingReads;
            response.set_content("", "text/html");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FeedServer()
    {
        m_server.stop();
        m_thread.join();
    }
    QByteArray url(const QByteArray &path) const
    {
        return "http://127.0.0.1:" + QByteArray::number(m_port) + path;
    }
    int listingReads() const { return m_listingReads; }

private:
    QByteArray listing() const { return url("/list/1.html"); }

    // Bytes [offset, offset + size) of `{"more":"<listing>","x":[{},{},…,{}]}` of `length` bytes.
    QByteArray hostileBytes(size_t length, size_t offset, size_t size) const
    {
        const QByteArray head = "{\"more\":\"" + listing() + "\",\"x\":[";
        const QByteArray tail = "{}]}";
        const size_t headSize = size_t(head.size());
        // Blanks after the head make the elements end with a comma just before the tail.
        const size_t pad = (length - size_t(tail.size()) - headSize) % 3;
        QByteArray bytes(qsizetype(std::min<size_t>(size, 1 << 16)), Qt::Uninitialized);
        for (qsizetype k = 0; k < bytes.size(); ++k) {
            const size_t i = offset + size_t(k);
            if (i < headSize)
                bytes[k] = head.at(qsizetype(i));
            else if (i >= length - size_t(tail.size()))
                bytes[k] = tail.at(qsizetype(i - (length - size_t(tail.size()))));
            else if (i < headSize + pad)
                bytes[k] = ' ';
            else
                bytes[k] = "{},"[(i - headSize - pad) % 3];
        }
        return bytes;
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<int> m_listingReads{0};
};

// One collection over the single feed; whether it went on to the listing the feed names.
bool readFeed(const QByteArray &address, FeedServer &server)
{
    ItemTable table;
    FeedTable feeds;
    feeds.setSlot(1, address);
    QuietWindow window;
    const CancelToken cancel;
    const int before = server.listingReads();
    CollectJob(table, feeds, window, cancel, {}).readFeeds(1);
    return server.listingReads() > before;
}

} // namespace

int main(int argc, char *argv[])
{
    const double capMiB = argc > 1 ? std::atof(argv[1]) : 32;
    FeedServer server;
    if (!readFeed(server.url("/ordinary"), server)) {
        std::printf("an ordinary feed no longer gives its listing\n");
        return 1;
    }
    const qsizetype limit = fetchLimits().maxBodyBytes;
    // 144 KiB holds about 49,000 values, the most a body may hold and still be read.
    const qsizetype sizes[] = {144 << 10, 160 << 10, 256 << 10, 1 << 20, 4 << 20, 12 << 20, limit};
    std::printf("%10s %6s %12s %16s %16s %8s\n", "feed body", "shape", "RSS before", "peak (delta)",
                "after (delta)", "listing");
    for (const qsizetype size : sizes) {
        if (size > capMiB * (1 << 20))
            break;
        for (const char *shape : {"whole", "cut", "bad"}) {
            bool read = false;
            const ResidentUse use = residentUseOf([&] {
                read = readFeed(server.url("/feed/" + QByteArray::number(size) + '/' + shape), server);
            });
            const double after = residentMb();
            std::printf("%6lld KiB %6s %9.1f MB %7.1f (%+6.1f) %7.1f (%+6.1f) %8s\n",
                        static_cast<long long>(size >> 10), shape, use.before, use.peak,
                        use.peak - use.before, after, after - use.before, read ? "read" : "-");
        }
    }
    std::printf("goal: peak at most 256 MB, after within 20 MB of before\n");
    return 0;
}
