// Parse throughput of the listing parser (line split and the cut of every block) on an
// in-memory page, next to a plain CR LF line split of the same page.
#include "collect/ListingBlock.h"
#include "collect/PageLines.h"
#include "core/Gbk.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int Blocks = 10000;
// An odd count, so the median at index 15 / 2 = 7 has seven faster and seven slower rounds around
// it.
constexpr int Rounds = 15;

QByteArray makePage()
{
    QByteArray page = "<html>\r\n<body>\r\n<div class=\"list\">\r\n";
    // Each block is one notice line and 20 more, 21 in all, so the page has 10,000 × 21 lines plus
    // three header and three footer lines.
    for (int i = 0; i < Blocks; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray item = "http://item.example/item.htm?id=" + n;
        // The minute comes from n.right(2): i = 1234 gives "10:34", and i = 7 gives "10:7".
        const QList<QByteArray> lines{
            GBK("    <div class=\"notice\">10:") + n.right(2) + GBK("开始秒杀</div>"),
            "    <div class=\"pic\">",
            "        <a href=\"" + item + "\" target=\"_blank\">",
            "            <!-- picture -->",
            "            <img src=\"http://img.example/" + n + ".jpg\" alt=\"\" />",
            "        </a>",
            "    </div>",
            "    <div class=\"info\">",
            "        <h3>",
            "            <!-- name -->",
            "            <em></em>",
            "            <a href=\"" + item + "\" target=\"_blank\"> " + GBK("羊毛围巾 灰色 ") + n + " </a>",
            GBK("        <div class=\"price\">￥1.00</div>"),
            "        <div class=\"prices\">",
            GBK("            <span class=\"original\">￥59.00</span>"),
            "        </div>",
            "        <div class=\"meta\">",
            "            <span class=\"time\"></span>",
            "            <span class=\"count\"></span>",
            "        </div>",
            GBK("        <span class=\"origin\">宝贝来源：天猫</span>"),
        };
        for (const QByteArray &line : lines)
            page += line + "\r\n";
    }
    // The footer is the page's only next-page link, kept in its HTML-encoded form.
    page +=
        GBK("<div class=\"pages\"><a href='/list?p=2&amp;s=1'>下一页</a></div>\r\n</body>\r\n</html>\r\n");
    return page;
}

// What the crawl does with a page's text, short of the filter and the rows.
qsizetype parseListing(const QByteArray &page)
{
    // The page is indexed once here. Each line(n) then gives one line, and cutListingBlock reads
    // the lines that follow a notice through the same index.
    const PageLines lines(page);
    qsizetype cut = 0;
    for (qsizetype n = 0; n < lines.lineCount(); ++n) {
        const QByteArray line = lines.line(n);
        // Only notice lines start a block. The name's size is summed so the result depends on each
        // cut.
        if (isNoticeLine(line))
            cut += cutListingBlock(lines, n).name.size();
        // Every line is tested for a link, so the cost of this test on lines without one counts in
        // the throughput.
        cut += nextPageLink(line).size();
    }
    return cut;
}

qsizetype plainSplit(const QByteArray &page)
{
    QList<QByteArray> lines;
    const char *p = page.constData();
    const char *end = p + page.size();
    while (p < end) {
        const char *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(end - p)));
        // A CR not followed by LF is stepped over and stays inside the line: "a\rb\r\nc" gives
        // "a\rb" and "c".
        while (cr && cr + 1 < end && cr[1] != '\n')
            cr = static_cast<const char *>(std::memchr(cr + 1, '\r', size_t(end - cr - 1)));
        // No CR LF remains, so the rest becomes the last line. Because the page ends in CR LF, p
        // reaches end first and no empty line is added.
        if (!cr || cr + 1 >= end) {
            lines.append(QByteArray(p, end - p));
            break;
        }
        lines.append(QByteArray(p, cr - p));
        // Skips both bytes of the CR LF.
        p = cr + 2;
    }
    return lines.size();
}

// Returns the median of Rounds timings. Each result is added to sink so the work leaves a trace.
template <typename Work> double bestSeconds(Work work, qsizetype &sink)
{
    std::vector<double> times;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        sink += work();
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main()
{
    const QByteArray page = makePage();
    const double megabytes = double(page.size()) / 1e6;
    qsizetype sink = 0;
    const double parse = bestSeconds([&] { return parseListing(page); }, sink);
    const double split = bestSeconds([&] { return plainSplit(page); }, sink);
    std::printf("page: %d blocks, %.1f MB (median of %d rounds)\n", Blocks, megabytes, Rounds);
    std::printf("listing parser (split + cut every block): %8.1f MB/s\n", megabytes / parse);
    std::printf("plain CR LF split (memchr, QByteArray lines): %8.1f MB/s\n", megabytes / split);
    // The ratio compares median times, so 2 means the parser takes twice as long as the plain
    // split.
    std::printf("ratio parser/plain split: %.2f (goal <= 3)\n", parse / split);
    return sink == 0; // keeps the work from being optimised away
}
