// The memory of collections against a hostile marketplace served from loopback, and the bytes a
// row takes in the table:
// - a next-page chain whose every page is 10,000,000 one-byte lines with the link on its first line;
// - three feeds naming one 32 MB listing page made only of notice lines (1.45 million offers);
// - a hundred feeds naming a 32 MB page of offers whose names are 1 MB each;
// - 40 offers whose item pages carry a 30 MB QR-code address each.
// Each prints the process's peak resident size against where it stood before, the rows it made
// and the time it took. Goal: at most 1 GB peak for any of them. Then the bytes the table holds
// for each of 100,000 ordinary rows, as the allocator counts them, with the short texts shared
// as a collection shares them and without.
#include "bench/MemoryProbe.h"
#include "bench/QuietWindow.h"
#include "collect/CollectJob.h"
#include "collect/FeedTable.h"
#include "collect/TextPool.h"
#include "core/CancelToken.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"

#include <httplib.h>

#include <QByteArray>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

constexpr size_t DeepLines = 10000000;
constexpr size_t NoticePageBytes = 32000000;
constexpr size_t FatNameBytes = 1 << 20;
constexpr int FatBlocks = 30;
constexpr int FatFeeds = 100;
constexpr size_t BigItemPageBytes = 30000000;
constexpr int BigItemOffers = 40;

// Sends `head`, then `unit` over and over, then `tail`, a body of `length` bytes made up as it
// is sent so that the server holds none of it.
void sendRepeated(httplib::Response &response, QByteArray head, QByteArray unit, size_t length,
                  QByteArray tail = {})
{
    response.set_content_provider(
        length, "text/html", [head, unit, tail, length](size_t offset, size_t size, httplib::DataSink &sink) {
            QByteArray bytes(qsizetype(std::min<size_t>(size, 1 << 16)), Qt::Uninitialized);
            const size_t tailStart = length - size_t(tail.size());
            for (qsizetype k = 0; k < bytes.size(); ++k) {
                const size_t i = offset + size_t(k);
                if (i < size_t(head.size()))
                    bytes[k] = head[qsizetype(i)];
                else if (i >= tailStart)
                    bytes[k] = tail[qsizetype(i - tailStart)];
                else
                    bytes[k] = unit[qsizetype((i - size_t(head.size())) % size_t(unit.size()))];
            }
            return sink.write(bytes.constData(), size_t(bytes.size()));
        });
}

class HostileServer
{
public:
    HostileServer()
    {
        m_server.Get(R"(/deep/(\d+))", [this](const httplib::Request &request, httplib::Response &response) {
            ++m_deepPages;
            const int page = std::stoi(request.matches[1]);
            const QByteArray head =
                "<a href='" + url("/deep/" + QByteArray::number(page + 1)) + GBK("'>下一页</a>\r\n");
            sendRepeated(response, head, "a\r\n", size_t(head.size()) + 3 * DeepLines);
        });
        m_server.Get("/notices", [](const httplib::Request &, httplib::Response &response) {
            sendRepeated(response, {}, "<div class=\"notice\">\r\n", NoticePageBytes);
        });
        m_server.Get("/fat", [](const httplib::Request &, httplib::Response &response) {
            QByteArray block = "<div class=\"notice\">10:00" + GBK("开始秒杀</div>\r\n");
            block += QByteArray("<p>\r\n").repeated(10);
            block += "<a target=\"_blank\">" + QByteArray(FatNameBytes, 'n') + "</a>\r\n";
            block += GBK("<div class=\"price\">￥1.00</div>\r\n") + QByteArray("<p>\r\n").repeated(9);
            sendRepeated(response, {}, block, size_t(block.size()) * FatBlocks);
        });
        m_server.Get("/bigitems", [this](const httplib::Request &, httplib::Response &response) {
            QByteArray page;
            for (int k = 0; k < BigItemOffers; ++k) {
                page += "<div class=\"notice\">10:00" + GBK("开始秒杀</div>\r\n<p>\r\n");
                page += "<a href=\"" + url("/bigitem/" + QByteArray::number(k)) + "\">\r\n";
                page += QByteArray("<p>\r\n").repeated(18);
            }
            response.set_content(page.constData(), size_t(page.size()), "text/html");
        });
        m_server.Get(R"(/bigitem/\d+)", [](const httplib::Request &, httplib::Response &response) {
            sendRepeated(response, "seckill_platform:2,\r\nQrcodeImgUrl:'", "q", BigItemPageBytes, "'\r\n");
        });
        m_server.Get(
            R"(/index/(\w+)/(\d+))", [this](const httplib::Request &request, httplib::Response &response) {
                const QByteArray feed = url("/feed/" + QByteArray::fromStdString(request.matches[1]));
                const QByteArray line = "<li data-url=\"" + feed + "\">tab</li>\r\n";
                const QByteArray index = line.repeated(std::stoi(request.matches[2]));
                response.set_content(index.constData(), size_t(index.size()), "text/html");
            });
        m_server.Get(R"(/feed/(\w+))", [this](const httplib::Request &request, httplib::Response &response) {
            const QByteArray body =
                "{\"more\":\"" + url("/" + QByteArray::fromStdString(request.matches[1])) + "\"}";
            response.set_content(body.constData(), size_t(body.size()), "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HostileServer()
    {
        m_server.stop();
        m_thread.join();
    }
    QByteArray url(const QByteArray &path) const
    {
        return "http://127.0.0.1:" + QByteArray::number(m_port) + path;
    }
    int deepPages() const { return m_deepPages; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<int> m_deepPages{0};
};

template <typename Walk> void measure(const char *name, Walk walk)
{
    QElapsedTimer timer;
    QByteArray outcome;
    const ResidentUse use = residentUseOf([&] {
        timer.start();
        outcome = walk();
    });
    const double seconds = double(timer.elapsed()) / 1000.0;
    std::printf("%-36s %9.1f MB %9.1f MB (%+7.1f) %7.1f s  %s\n", name, use.before, use.peak,
                use.peak - use.before, seconds, outcome.constData());
}

// A text of its own, as a cut from a page is, rather than a share of a constant.
QByteArray cut(const QByteArray &text)
{
    return QByteArray(text.constData(), text.size());
}

// Bytes the table takes for each of `rows` rows like those of a collection, with the short
// texts of the listing shared through a pool as the collection shares them, or each a copy.
double tableBytesPerRow(int rows, bool shared)
{
    ItemTable table;
    table.writeHeader();
    TextPool pool;
    const auto listed = [&](const QByteArray &text) { return shared ? pool.share(cut(text)) : cut(text); };
    const double before = allocatedBytes();
    for (int row = 1; row <= rows; ++row) {
        const QByteArray n = QByteArray::number(row);
        table.insertRow(listed("10:" + n.right(2)), row);
        table.setCell(row, 1, GBK("羊毛围巾 灰色 加厚款 ") + n);
        table.setCell(row, 2, listed(GBK("￥1.00")));
        table.setCell(row, 3, listed(GBK("天猫")));
        table.setCell(row, 7, "http://item.example.com/item.htm?id=" + n);
        table.setCell(row, 8, "http://img.example.com/bao/uploaded/i1/" + n + ".jpg");
        table.setCell(row, 10, listed(GBK("￥59.00")));
        table.setCell(row, 5, QByteArray::number(row % 500));
        if (row % 3 == 1) {
            table.setCell(row, 4, GBK("是"));
            table.setCell(row, 11, "http://qr.example.com/qr?id=" + n);
        }
    }
    return (allocatedBytes() - before) / rows;
}

} // namespace

int main()
{
    HostileServer server;
    std::printf("%-36s %12s %26s %9s  %s\n", "walk", "RSS before", "peak (delta)", "time", "outcome");
    measure("chain of 30 MB one-byte-line pages", [&] {
        ItemTable table;
        FeedTable feeds;
        QuietWindow window;
        const CancelToken cancel;
        CollectJob(table, feeds, window, cancel, {}).crawlListingPage(server.url("/deep/1"));
        return QByteArray::number(server.deepPages()) + " pages read";
    });
    const auto collect = [&](const QByteArray &index) {
        ItemTable table;
        FeedTable feeds;
        QuietWindow window;
        const CancelToken cancel;
        CollectJob(table, feeds, window, cancel, server.url(index)).run();
        return QByteArray::number(table.rowCount() - 1) + " rows, " +
               QByteArray::number(double(table.textBytesWritten()) / (1 << 20), 'f', 1) + " MB of text";
    };
    measure("3 feeds of a notice-only page", [&] { return collect("/index/notices/3"); });
    measure("100 feeds of 1 MB names", [&] { return collect("/index/fat/" + QByteArray::number(FatFeeds)); });
    measure("offers of 30 MB QR-code addresses", [&] { return collect("/index/bigitems/1"); });
    std::printf("goal: peak at most 1024 MB\n");
    std::printf("table at 100,000 rows of a collection: %.0f bytes a row, %.0f with each text a copy\n",
                tableBytesPerRow(100000, true), tableBytesPerRow(100000, false));
    return 0;
}
