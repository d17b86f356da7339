#include "tools/sample-marketplace/SampleMarketplace.h"

#include "core/Gbk.h"
#include "tools/sample-marketplace/SampleCatalog.h"

#include <QFile>

#include <httplib.h>

#include <array>
#include <chrono>

#include <sys/socket.h>

namespace {

// The pages are GBK bytes, so the declared charset has to match them.
const char *const PageType = "text/html; charset=gbk";

// Reset before each connection's task runs on a reused pool thread and set by answerMade, so each
// connection lowers the open count exactly once, even when keep-alive lets it answer several
// requests.
thread_local bool t_answered = false; // the connection this server thread serves has had its answer

QByteArray resource(const char *name)
{
    // A missing or unreadable resource gives an empty array, which is then served as an empty
    // body.
    QFile file(QStringLiteral(":/sample-marketplace/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const std::array<QByteArray, 4> &goodsPictures()
{
    // Function-local statics are read once, on the first call; start makes that call before any
    // request can arrive.
    static const std::array<QByteArray, 4> pictures = {resource("goods1.jpg"), resource("goods2.jpg"),
                                                       resource("goods3.jpg"), resource("goods4.jpg")};
    return pictures;
}

const QByteArray &qrcodePicture()
{
    static const QByteArray picture = resource("qrcode.png");
    return picture;
}

// A number taken from the path; -1 when it is out of [low, high].
int pathNumber(const httplib::Request &request, size_t group, int low, int high)
{
    bool ok = false;
    // The capture group holds only digits, but toInt fails on a number too large for an int, which
    // also yields -1.
    const int number = QByteArray::fromStdString(request.matches[group].str()).toInt(&ok);
    return ok && number >= low && number <= high ? number : -1;
}

void reply(httplib::Response &response, const QByteArray &body, const char *type)
{
    // The size is passed explicitly so that binary picture bytes, including zero bytes, are sent
    // whole.
    response.set_content(body.constData(), size_t(body.size()), type);
}

void notFound(httplib::Response &response)
{
    response.status = 404;
    reply(response, GBK("<html><body><h1>404 页面不存在</h1></body></html>\r\n"), PageType);
}

} // namespace

// m_options is declared before m_catalog, so the catalogue is built from the already moved
// options. The fixed seed makes the sequence of random delays the same on every run.
SampleMarketplace::SampleMarketplace(MarketplaceOptions options)
    : m_options(std::move(options)), m_catalog(std::make_unique<SampleCatalog>(m_options)),
      m_random(m_options.seed)
{
}

SampleMarketplace::~SampleMarketplace()
{
    // This does nothing for a marketplace that was never started or was already stopped.
    stop();
}

bool SampleMarketplace::start()
{
    // A second start is a no-op that reports success.
    if (m_server)
        return true;
    goodsPictures(); // read the pictures before the first request races for them
    qrcodePicture();
    m_server = std::make_unique<httplib::Server>();
    // SO_REUSEADDR only: the library's default SO_REUSEPORT would let a second marketplace share a
    // port that is already taken instead of failing to start.
    m_server->set_socket_options([](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    installRoutes();
    // Both routes and the counting queue must be in place before the accept loop runs.
    countConnections();
    // Port 0 asks for an ephemeral port. bind_to_any_port returns the chosen port or -1, while
    // bind_to_port only reports success.
    int port = m_options.port;
    if (port == 0)
        port = m_server->bind_to_any_port("127.0.0.1");
    else if (!m_server->bind_to_port("127.0.0.1", port))
        port = -1;
    if (port <= 0) {
        // Dropping the server lets a later start try again and makes stop a no-op.
        m_server.reset();
        return false;
    }
    // The port is atomic because handler threads read it through baseUrl while serving.
    m_port = quint16(port);
    // The thread keeps a raw pointer. That is sound because stop joins the thread before it resets
    // the server.
    m_thread = std::thread([server = m_server.get()] { server->listen_after_bind(); });
    // A stop that came before the accept loop runs would be lost; the socket already queues connections.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void SampleMarketplace::stop()
{
    if (!m_server)
        return;
    // The loop must be stopped before join, or join would wait forever. The reset comes after
    // join, so the thread never uses a freed server.
    m_server->stop();
    m_thread.join();
    m_server.reset();
}

quint16 SampleMarketplace::port() const
{
    return m_port;
}

QByteArray SampleMarketplace::baseUrl() const
{
    // The URL has no trailing slash, which is the form SampleCatalog expects for `base`.
    return "http://127.0.0.1:" + QByteArray::number(m_port.load());
}

QByteArray SampleMarketplace::indexUrl() const
{
    return baseUrl() + '/';
}

int SampleMarketplace::offerCount() const
{
    return m_catalog->offerCount();
}

SampleMarketplace::StockState SampleMarketplace::stockState(int index) const
{
    {
        // The lock covers only the map lookup. The catalogue is const and is read without it.
        std::lock_guard lock(m_mutex);
        const auto changed = m_stock.find(index);
        if (changed != m_stock.end())
            return changed->second;
    }
    // An offer that was never overridden shows its catalogue starting stock.
    return StockState{m_catalog->startingStock(index), true};
}

std::vector<SampleOffer> SampleMarketplace::offers() const
{
    const QByteArray base = baseUrl();
    std::vector<SampleOffer> all;
    all.reserve(size_t(offerCount()));
    for (int index = 0; index < offerCount(); ++index) {
        SampleOffer offer = m_catalog->offer(index, base);
        const StockState state = stockState(index);
        // A faulted page keeps the catalogue's stock whatever was recorded for it. For a normal
        // page, a hidden stock marker gives an empty stock.
        if (m_catalog->itemFault(index) == SampleCatalog::ItemFault::None)
            offer.stock = state.shown ? state.stock : QByteArray();
        all.push_back(std::move(offer));
    }
    return all;
}

void SampleMarketplace::setStock(int offerIndex, const QByteArray &stock)
{
    std::lock_guard lock(m_mutex);
    // A later call for the same index replaces the earlier one. The index is not checked against
    // offerCount.
    m_stock[offerIndex] = StockState{stock, true};
}

void SampleMarketplace::removeStockMarker(int offerIndex)
{
    std::lock_guard lock(m_mutex);
    // The record stays in the map, with shown false, so the item page is drawn without its stock
    // span.
    m_stock[offerIndex] = StockState{QByteArray(), false};
}

std::vector<QByteArray> SampleMarketplace::requestLog() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int SampleMarketplace::mostConnectionsAtOnce() const
{
    return m_mostConnections;
}

// A connection counts from its hand-over to the server's pool (right after the accept) until its
// answer has been made, just before it is sent, or until its task ends when it had none. Once an
// answer is out, the client may close and open its next connection before this server has seen
// the close, so any later end would count clients that keep within a bound above it.
void SampleMarketplace::countConnections()
{
    class CountingPool : public httplib::TaskQueue
    {
    public:
        explicit CountingPool(SampleMarketplace &market)
            : m_pool(CPPHTTPLIB_THREAD_POOL_COUNT), m_market(market)
        {
        }
        void enqueue(std::function<void()> task) override
        {
            // This runs on the accept thread. The compare_exchange loop raises the maximum without
            // a lock: on failure it reloads `most` and retries until the maximum is at least
            // `open`. For example, open 3 and most 2 stores 3.
            const int open = ++m_market.m_openConnections;
            int most = m_market.m_mostConnections;
            while (open > most && !m_market.m_mostConnections.compare_exchange_weak(most, open)) {
            }
            m_pool.enqueue([this, task = std::move(task)] {
                t_answered = false;
                task();
                // A connection that got no answer, such as one closed before sending a request, is
                // counted down here instead.
                if (!t_answered)
                    --m_market.m_openConnections;
            });
        }
        void shutdown() override { m_pool.shutdown(); }

    private:
        httplib::ThreadPool m_pool;
        SampleMarketplace &m_market;
    };
    m_server->new_task_queue = [this] { return new CountingPool(*this); };
}

void SampleMarketplace::answerMade()
{
    // Only the first answer on a connection lowers the count.
    if (!t_answered) {
        t_answered = true;
        --m_openConnections;
    }
}

int SampleMarketplace::randomDelayMs()
{
    // With no jitter, the fixed delay is returned without taking the lock.
    if (m_options.jitterMs <= 0)
        return m_options.delayMs;
    std::lock_guard lock(m_mutex);
    // A 32-bit linear congruential step whose arithmetic wraps mod 2^32. The low 8 bits, the least
    // random, are dropped. With delayMs 5 and jitterMs 10, the result lies in 5 to 15.
    m_random = m_random * 1664525u + 1013904223u;
    return m_options.delayMs + int((m_random >> 8) % quint32(m_options.jitterMs + 1));
}

void SampleMarketplace::answerItem(int index, httplib::Response &response) const
{
    switch (m_catalog->itemFault(index)) {
    case SampleCatalog::ItemFault::Missing:
        return notFound(response);
    case SampleCatalog::ItemFault::Cut: {
        // The promised length is never sent: the connection ends right above the stock.
        const QByteArray page = m_catalog->itemPage(index, "1", true, baseUrl());
        const QByteArray sent = page.left(page.indexOf("<div class=\"tb-amount\">"));
        // The full page length is announced, but only the prefix is written. Returning false makes
        // the server end the connection, so the client sees a body shorter than promised.
        response.set_content_provider(size_t(page.size()), PageType,
                                      [sent](size_t, size_t, httplib::DataSink &sink) {
                                          sink.write(sent.constData(), size_t(sent.size()));
                                          return false;
                                      });
        return;
    }
    case SampleCatalog::ItemFault::None:
    // A Refused page is served normally here; only its address elsewhere points at a port where
    // nothing listens.
    case SampleCatalog::ItemFault::Refused:
        break;
    }
    const StockState state = stockState(index);
    reply(response, m_catalog->itemPage(index, state.stock, state.shown, baseUrl()), PageType);
}

void SampleMarketplace::installRoutes()
{
    // Every request is logged and delayed before it is answered.
    const auto route = [this](auto answer) {
        // The target is logged under the lock, but the sleep happens outside it, so delayed
        // requests do not hold up each other's logging.
        return [this, answer](const httplib::Request &request, httplib::Response &response) {
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(QByteArray::fromStdString(request.target));
            }
            if (const int delayMs = randomDelayMs(); delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            answer(request, response);
            // Called once the answer is made and before it is sent, for the reason given above
            // countConnections.
            answerMade();
        };
    };
    // The reference stays valid because m_catalog is a const pointer that lives as long as the
    // marketplace.
    const SampleCatalog &catalog = *m_catalog;
    // With an empty catalogue this is -1, so every item, picture and QR path falls outside [0, -1]
    // and gets a 404.
    const int lastOffer = catalog.offerCount() - 1;

    m_server->Get("/", route([this, &catalog](const httplib::Request &, httplib::Response &response) {
                      reply(response, catalog.indexPage(baseUrl()), PageType);
                  }));
    m_server->Get(R"(/feed/(\d+)\.js)",
                  route([this, &catalog](const httplib::Request &request, httplib::Response &response) {
                      // Feeds and pages are numbered from 1, while offers are numbered from 0.
                      const int feed = pathNumber(request, 1, 1, catalog.feedCount());
                      if (feed < 0)
                          return notFound(response);
                      reply(response, catalog.feedPage(feed, baseUrl()), PageType);
                  }));
    m_server->Get(R"(/list/(\d+)/(\d+)\.html)",
                  route([this, &catalog](const httplib::Request &request, httplib::Response &response) {
                      const int feed = pathNumber(request, 1, 1, catalog.feedCount());
                      const int page = pathNumber(request, 2, 1, catalog.pageCount());
                      if (feed < 0 || page < 0)
                          return notFound(response);
                      reply(response, catalog.listingPage(feed, page, baseUrl()), PageType);
                  }));
    m_server->Get(R"(/item/(\d+)\.htm)",
                  route([this, lastOffer](const httplib::Request &request, httplib::Response &response) {
                      const int index = pathNumber(request, 1, 0, lastOffer);
                      if (index < 0)
                          return notFound(response);
                      answerItem(index, response);
                  }));
    m_server->Get(R"(/img/(\d+)\.jpg)",
                  route([lastOffer](const httplib::Request &request, httplib::Response &response) {
                      const int index = pathNumber(request, 1, 0, lastOffer);
                      if (index < 0)
                          return notFound(response);
                      // Pictures cycle by index: offer 5 gets the second picture, 5 % 4 = 1.
                      reply(response, goodsPictures()[size_t(index) % goodsPictures().size()], "image/jpeg");
                  }));
    m_server->Get(R"(/qr/(\d+)\.png)",
                  route([lastOffer](const httplib::Request &request, httplib::Response &response) {
                      if (pathNumber(request, 1, 0, lastOffer) < 0)
                          return notFound(response);
                      reply(response, qrcodePicture(), "image/png");
                  }));
    // Registered last, this route receives only the GET paths that no earlier pattern matched.
    m_server->Get(".*",
                  route([](const httplib::Request &, httplib::Response &response) { notFound(response); }));
}
