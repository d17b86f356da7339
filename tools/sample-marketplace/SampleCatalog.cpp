/*
 * Builds a sample marketplace's pages as GBK bytes: an index page listing one floor per feed, a
 * script-style feed page pointing at the first listing page, listing pages of offer blocks linked
 * by next-page links, and item pages. Every offer field is computed from its crawl index alone, so
 * a listing block and the item page for the same index agree. crawlIndex numbers the blocks in the
 * order a depth-first walk of each feed's chain reads them, using linkPlace and blocksBeforeLink
 * to find where each page's next-page link sits. The constructor derives the alert minute that
 * places the first three offers on the reminder's minutes, and brokenItemPages switches on the
 * per-index item faults.
 */
#include "tools/sample-marketplace/SampleCatalog.h"

#include "core/Gbk.h"

#include <array>

namespace {

constexpr int MinutesPerDay = 24 * 60;
// Offer index 4 is the one whose picture URL is left empty.
constexpr int NoPictureOffer = 4;

// A name as the page writes it, in HTML, and as the row shows it.
struct OfferName
{
    // The page form may hold HTML entities such as &amp;, and the shown form is the text those
    // entities stand for.
    QByteArray page, shown;
};

OfferName offerName(const char *page, const char *shown = nullptr)
{
    // When no shown form is given, the page text is shown unchanged.
    return {utf8ToGbk(page), utf8ToGbk(shown ? shown : page)};
}

const std::array<OfferName, 16> &names()
{
    // The 16 names are picked by index modulo 16. The function-local static is built once, on the
    // first call.
    static const std::array<OfferName, 16> all = {
        offerName("【整点秒杀】纯棉圆领短袖T恤 男款 夏季新品"),
        offerName("M&amp;G晨光 中性笔0.5mm 12支装", "M&G晨光 中性笔0.5mm 12支装"),
        offerName("&lt;b&gt;限量&lt;/b&gt; 无线蓝牙耳机 超长续航", "<b>限量</b> 无线蓝牙耳机 超长续航"),
        offerName("有机五常大米 5kg 真空包装"),
        offerName("儿童保温杯 316不锈钢 500ml"),
        offerName("加厚珊瑚绒毛毯 150x200cm"),
        offerName("进口坚果礼盒 每日坚果 30包"),
        offerName("Tom&amp;Jerry 卡通双肩书包", "Tom&Jerry 卡通双肩书包"),
        offerName("智能手环 心率监测 防水运动计步"),
        offerName("景德镇骨瓷餐具 碗碟套装 28头"),
        offerName("移动电源 充电宝 10000毫安"),
        offerName("云南普洱茶 熟茶 357克 七子饼"),
        offerName("全棉四件套 简约北欧风 1.8米床"),
        offerName("韩版女士 真皮单肩包"),
        offerName("家用多功能 电热水壶 1.7L"),
        offerName("手工红糖姜茶 12袋装"),
    };
    return all;
}

const std::array<QByteArray, 4> &sources()
{
    static const std::array<QByteArray, 4> all = {utf8ToGbk("淘宝网"), utf8ToGbk("天猫"), utf8ToGbk("聚划算"),
                                                  utf8ToGbk("淘金币")};
    return all;
}

QByteArray yuan(int cents)
{
    // Formats cents with a leading currency sign as whole units, a dot and two padded digits, so
    // 150 gives 1.50 and 1005 gives 10.05.
    return GBK("￥") + QByteArray::number(cents / 100) + '.' +
           QByteArray::number(cents % 100).rightJustified(2, '0');
}

bool isOneYuan(int index)
{
    // Indexes leaving remainder 0 or 3 modulo 5 cost exactly 100 cents.
    return index % 5 == 0 || index % 5 == 3;
}

int priceCents(int index)
{
    // The other prices fall between 150 and 19999 cents. The product is taken in 64 bits so a
    // large index cannot overflow. For example, index 1 gives 150 + 7919 = 8069 cents.
    return isOneYuan(index) ? 100 : 150 + int(qint64(index) * 7919 % 19850);
}

bool isMobile(int index)
{
    // Indexes 1, 4, 7 and so on are mobile offers, and only those get a QR code URL.
    return index % 3 == 1;
}

QByteArray itemUrl(int index, const QByteArray &base)
{
    return base + "/item/" + QByteArray::number(index) + ".htm";
}

QByteArray pictureUrl(int index, const QByteArray &base)
{
    return index == NoPictureOffer ? QByteArray() : base + "/img/" + QByteArray::number(index) + ".jpg";
}

QByteArray qrcodeUrl(int index, const QByteArray &base)
{
    return isMobile(index) ? base + "/qr/" + QByteArray::number(index) + ".png" : QByteArray();
}

QByteArray listingUrl(int feed, int page, const QByteArray &base)
{
    return base + "/list/" + QByteArray::number(feed) + '/' + QByteArray::number(page) + ".html";
}

QByteArray nextPageLine(int feed, int page, const QByteArray &base)
{
    // The next-page link carries a query string whose & is written as &amp;, as it would appear in
    // HTML.
    return "<a href='" + listingUrl(feed, page + 1, base) + "?a=1&amp;b=2'>" + GBK("下一页") + "</a>";
}

// Every page line ends in CR LF, as the marketplace's servers write them.
class PageWriter
{
public:
    void line(const QByteArray &text)
    {
        // Each line gets its own CR LF, so a page ends with one after its last line.
        m_page += text;
        m_page += "\r\n";
    }
    QByteArray take() { return std::move(m_page); }

private:
    QByteArray m_page;
};

void pageHead(PageWriter &out, const QByteArray &title)
{
    out.line("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
             "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
    out.line("<html xmlns=\"http://www.w3.org/1999/xhtml\">");
    out.line("<head>");
    out.line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />");
    out.line("<title>" + title + "</title>");
    out.line("<link rel=\"stylesheet\" href=\"/css/miao.css\" />");
    out.line("</head>");
}

void pageFoot(PageWriter &out)
{
    out.line("<div id=\"footer\">");
    out.line(GBK("<p>秒杀规则：每个账号限购1件，秒杀成功后请在30分钟内付款。</p>"));
    out.line("<p>Copyright &copy; 2003-2014 All Rights Reserved</p>");
    out.line("</div>");
    out.line("</body>");
    out.line("</html>");
}

} // namespace

// Negative counts are clamped to 0. The alert minute is the current time rounded up to a whole
// minute, plus five, wrapped at midnight. For example, 9:54:30 gives 9:55 + 5 = 10:00, and exactly
// 23:58 gives (1438 + 5) % 1440 = 3, which is 00:03.
SampleCatalog::SampleCatalog(const MarketplaceOptions &options)
    : m_feeds(std::max(0, options.feeds)), m_pages(std::max(0, options.pagesPerFeed)),
      m_perPage(std::max(0, options.offersPerPage)), m_brokenItems(options.brokenItemPages)
{
    const QTime time = options.now.time();
    const bool onTheMinute = time.second() == 0 && time.msec() == 0;
    const int roundedUp = time.hour() * 60 + time.minute() + (onTheMinute ? 0 : 1);
    m_alertMinute = (roundedUp + 5) % MinutesPerDay;
}

// Most pages carry their next-page link below the blocks; some carry it between two blocks or on
// a notice line, so that the blocks after it come only once the rest of the chain has been read.
SampleCatalog::LinkPlace SampleCatalog::linkPlace(int feed, int page) const
{
    // A page without blocks has nowhere to put a link among them, so its link always goes below.
    if (m_perPage == 0)
        return LinkPlace::After;
    // The remainder of feed plus page modulo 5 picks the place. Feed 1 page 1 gives 2, so its link
    // sits between blocks, and feed 1 page 2 gives 3, so its link sits on a notice line.
    switch ((feed + page) % 5) {
    case 2:
        return LinkPlace::Between;
    case 3:
        return LinkPlace::OnNotice;
    default:
        return LinkPlace::After;
    }
}

// How many blocks of the page a crawl reads before it follows the page's next-page link.
int SampleCatalog::blocksBeforeLink(int feed, int page) const
{
    // The last page has no next-page link, so all of its blocks are read in the first pass.
    if (page == m_pages)
        return m_perPage;
    switch (linkPlace(feed, page)) {
    case LinkPlace::Between:
        // With 5 blocks per page, a link between blocks comes after 2 of them. A link on a notice
        // line rides in block 3's notice (before - 1 = 2, counting from 0), so that block is read
        // before the link is followed.
        return m_perPage / 2;
    case LinkPlace::OnNotice:
        return m_perPage / 2 + 1;
    default:
        return m_perPage;
    }
}

// A feed's chain is read depth first: the blocks above each page's link, page after page, then
// the blocks below the links from the last page back to the first.
int SampleCatalog::crawlIndex(int feed, int page, int slot) const
{
    // Each feed owns pages × perPage consecutive indexes. Blocks above the link on this page are
    // offset by the above-link blocks of earlier pages. A block below the link comes after all
    // above-link blocks of this and later pages, plus the below-link blocks of later pages. For
    // example, with 2 pages of 4 blocks in feed 1, page 1 slots 0 to 3 get 0, 1, 6 and 7, and page
    // 2 gets 2 to 5.
    int index = (feed - 1) * m_pages * m_perPage;
    const int before = blocksBeforeLink(feed, page);
    for (int q = 1; q < page; ++q)
        index += blocksBeforeLink(feed, q);
    if (slot < before)
        return index + slot;
    for (int q = page; q <= m_pages; ++q)
        index += blocksBeforeLink(feed, q);
    for (int q = page + 1; q <= m_pages; ++q)
        index += m_perPage - blocksBeforeLink(feed, q);
    return index + slot - before;
}

QByteArray SampleCatalog::startTime(int index) const
{
    int minute;
    // Offers 0 and 1 start at the alert minute and offer 2 one minute later. The rest are spread
    // by a stride of 337 minutes, and the loop steps 30 minutes at a time past both of those
    // minutes.
    if (index <= 1)
        minute = m_alertMinute;
    else if (index == 2)
        minute = (m_alertMinute + 1) % MinutesPerDay;
    else {
        minute = int((qint64(index) * 337 + 71) % MinutesPerDay);
        // Only the first three offers fall on the reminder's minutes.
        while (minute == m_alertMinute || minute == (m_alertMinute + 1) % MinutesPerDay)
            minute = (minute + 30) % MinutesPerDay;
    }
    // Writes the minute of the day as zero-padded hours and minutes, so 600 becomes 10:00.
    return QByteArray::number(minute / 60).rightJustified(2, '0') + ':' +
           QByteArray::number(minute % 60).rightJustified(2, '0');
}

QByteArray SampleCatalog::pageName(int index) const
{
    const QByteArray &name = names()[index % names().size()].page;
    // Indexes 3, 10, 17 and so on are padded with blanks on the listing page only, while offer()
    // keeps the unpadded shown name.
    return index % 7 == 3 ? "  " + name + " " : name;
}

SampleCatalog::ItemFault SampleCatalog::itemFault(int index) const
{
    // Without brokenItemPages every item page is intact. With it, indexes ending in 7, 8 or 9 are
    // missing, cut or refused.
    if (!m_brokenItems)
        return ItemFault::None;
    switch (index % 10) {
    case 7:
        return ItemFault::Missing;
    case 8:
        return ItemFault::Cut;
    case 9:
        return ItemFault::Refused;
    default:
        return ItemFault::None;
    }
}

SampleOffer SampleCatalog::offer(int index, const QByteArray &base) const
{
    SampleOffer offer;
    offer.startTime = startTime(index);
    offer.name = names()[index % names().size()].shown;
    offer.price = yuan(priceCents(index));
    // The regular price is three times the price plus 990 cents plus 100 cents per step of index
    // modulo 7. Index 1 gives 8069 × 3 + 990 + 100 = 25297 cents.
    offer.regularPrice = yuan(priceCents(index) * 3 + 990 + (index % 7) * 100);
    offer.source = sources()[index % sources().size()];
    // Nothing listens on port 1 of the loopback address.
    offer.itemUrl = itemUrl(index, itemFault(index) == ItemFault::Refused ? "http://127.0.0.1:1" : base);
    offer.pictureUrl = pictureUrl(index, base);
    offer.qrcodeUrl = qrcodeUrl(index, base);
    offer.stock = startingStock(index);
    offer.mobile = isMobile(index);
    // What a collection makes of the item page: nothing of a missing or unreachable one, what
    // stands above the stock of a cut one.
    const ItemFault fault = itemFault(index);
    // Any fault empties the expected stock. Only a missing or refused page also drops the mobile
    // flag and the QR URL, because a cut page still carries its script block.
    if (fault != ItemFault::None)
        offer.stock.clear();
    if (fault == ItemFault::Missing || fault == ItemFault::Refused) {
        offer.mobile = false;
        offer.qrcodeUrl.clear();
    }
    return offer;
}

QByteArray SampleCatalog::startingStock(int index) const
{
    // Indexes 5, 11, 17 and so on start with zero stock, and the others start between 3 and 192.
    return index % 6 == 5 ? QByteArray("0") : QByteArray::number(3 + int(qint64(index) * 37 % 190));
}

QByteArray SampleCatalog::indexPage(const QByteArray &base) const
{
    PageWriter out;
    pageHead(out, GBK("秒杀专区 - 每天整点 限量秒杀"));
    out.line("<body>");
    out.line("<div id=\"header\">");
    out.line(GBK("<h1 class=\"logo\"><a href=\"/\">秒杀专区</a></h1>"));
    out.line(GBK("<ul class=\"nav\"><li><a href=\"/\">首页</a></li><li><a href=\"/\">今日秒杀</a></li>"
                 "<li><a href=\"/\">秒杀预告</a></li></ul>"));
    out.line("</div>");
    out.line("<div id=\"content\">");
    for (int feed = 1; feed <= m_feeds; ++feed) {
        const QByteArray number = QByteArray::number(feed);
        // Each floor's data-url names the feed page at base/feed/N.js.
        out.line("<div class=\"floor\" id=\"floor-" + number + "\" data-url=\"" + base + "/feed/" + number +
                 ".js\">");
        out.line(GBK("<h2 class=\"floor-title\">第") + number + GBK("场 整点秒杀</h2>"));
        out.line(GBK("<div class=\"floor-body\">正在加载...</div>"));
        out.line("</div>");
    }
    out.line("</div>");
    pageFoot(out);
    return out.take();
}

QByteArray SampleCatalog::feedPage(int feed, const QByteArray &base) const
{
    QByteArray more = listingUrl(feed, 1, base) + "?x=1";
    // Slashes are escaped as \/, the way JSON strings may write them.
    more.replace("/", "\\/");
    // The title in \u escapes (整点秒杀), as the marketplace's feeds write non-ASCII text.
    return "$rundata.parameters.get('cb')({\"more\":\"" + more +
           "\",\"title\":\"\\u6574\\u70b9\\u79d2\\u6740 " + QByteArray::number(feed) + "\"});\r\n";
}

QByteArray SampleCatalog::listingPage(int feed, int page, const QByteArray &base) const
{
    // hasNext is false on the last page, which then writes no next-page link at all, whatever
    // linkPlace returns.
    const bool hasNext = page < m_pages;
    const LinkPlace place = linkPlace(feed, page);
    const int before = blocksBeforeLink(feed, page);
    PageWriter out;
    pageHead(out, GBK("整点秒杀 第") + QByteArray::number(page) + GBK("页 - 秒杀专区"));
    out.line("<body>");
    out.line("<div id=\"page\">");
    // Capital letters: a banner, not an offer block.
    out.line(GBK("<DIV CLASS=\"NOTICE\">温馨提示：秒杀商品数量有限，抢完即止</DIV>"));
    out.line("<ul class=\"item-list\">");
    for (int slot = 0; slot < m_perPage; ++slot) {
        // The link line goes just before block number `before`, so exactly `before` blocks precede
        // it.
        if (hasNext && place == LinkPlace::Between && slot == before)
            out.line(nextPageLine(feed, page, base));
        const int index = crawlIndex(feed, page, slot);
        const SampleOffer offer = this->offer(index, base);
        QByteArray notice = GBK("<div class=\"notice\">") + offer.startTime + GBK("开始秒杀</div>");
        // The link is appended to the notice line of block before - 1, which keeps that block
        // among those read before the link.
        if (hasNext && place == LinkPlace::OnNotice && slot == before - 1)
            notice += nextPageLine(feed, page, base);
        out.line("<li class=\"item\">");
        out.line(notice);                                                                             // n
        out.line("<div class=\"pic\">");                                                              // n + 1
        out.line("<a href=\"" + offer.itemUrl + GBK("\" target=\"_blank\" title=\"点击查看详情\">")); // n + 2
        out.line("<span class=\"mask\"></span>");                                                     // n + 3
        out.line("<img src=\"" + offer.pictureUrl + "\" width=\"200\" height=\"200\" alt=\"\" />");   // n + 4
        out.line("</a>");                                                                             // n + 5
        out.line("</div>");                                                                           // n + 6
        out.line("<div class=\"info\">");                                                             // n + 7
        out.line("<div class=\"tags\">");                                                             // n + 8
        out.line(offer.mobile ? GBK("<span class=\"tag-mobile\">手机专享</span>")
                              : GBK("<span class=\"tag-hot\">热卖</span>")); // n + 9
        out.line("</div>");                                                  // n + 10
        out.line("<h3 class=\"title\"><a href=\"" + offer.itemUrl + "\" target=\"_blank\">" +
                 pageName(index) + "</a></h3>");                                // n + 11
        out.line("<div class=\"price\">" + offer.price + "</div>");             // n + 12
        out.line("<div class=\"prices\">");                                     // n + 13
        out.line("<span class=\"original\">" + offer.regularPrice + "</span>"); // n + 14
        out.line(GBK("<span class=\"discount\">限时折扣</span>"));              // n + 15
        out.line("</div>");                                                     // n + 16
        out.line("<div class=\"meta\">");                                       // n + 17
        // The count of people wanting the offer is index × 13 modulo 997.
        out.line(GBK("<span class=\"sold\">已有<em>") + QByteArray::number(qint64(index) * 13 % 997) +
                 GBK("</em>人想买</span>"));                                           // n + 18
        out.line(GBK("<span class=\"limit\">每人限购1件</span>"));                     // n + 19
        out.line(GBK("<span class=\"origin\">宝贝来源：") + offer.source + "</span>"); // n + 20
        out.line("</div>");
        out.line("</div>");
        out.line("</li>");
    }
    out.line("</ul>");
    out.line("<div class=\"pagination\">");
    if (page > 1)
        out.line("<a href='" + listingUrl(feed, page - 1, base) + "'>" + GBK("上一页") + "</a>");
    out.line("<span class=\"current\">" + QByteArray::number(page) + "</span>");
    // A link placed between blocks or on a notice line was already written inside the list, so
    // only the After place writes it here.
    if (!hasNext)
        out.line(GBK("<span class=\"next disabled\">下一页</span>"));
    else if (place == LinkPlace::After)
        out.line(nextPageLine(feed, page, base));
    out.line("</div>");
    out.line("</div>");
    pageFoot(out);
    return out.take();
}

// The stock comes from the caller, not from offer(), so one offer's page can show different
// stocks. When stockShown is false, a sold-out span replaces the stock span. The title and heading
// use the entity form of the name, and the script block marks mobile offers as platform 2 and
// others as platform 1.
QByteArray SampleCatalog::itemPage(int index, const QByteArray &stock, bool stockShown,
                                   const QByteArray &base) const
{
    const SampleOffer offer = this->offer(index, base);
    const QByteArray &htmlName = names()[index % names().size()].page;
    PageWriter out;
    pageHead(out, htmlName + "-" + offer.source);
    out.line("<body>");
    out.line("<script type=\"text/javascript\">");
    out.line("var g_config = {");
    out.line("    itemId:'" + QByteArray::number(index) + "',");
    out.line("    seckill_platform:" + QByteArray(offer.mobile ? "2" : "1") + ",");
    out.line("    startTime:'" + offer.startTime + "',");
    out.line("    QrcodeImgUrl:'" + offer.qrcodeUrl + "'");
    out.line("};");
    out.line("</script>");
    out.line("<div class=\"tb-detail\">");
    out.line("<h1>" + htmlName + "</h1>");
    out.line(GBK("<div class=\"tb-price\">秒杀价：<em>") + offer.price + GBK("</em> 原价：<del>") +
             offer.regularPrice + "</del></div>");
    if (stockShown)
        out.line(GBK("<div class=\"tb-amount\">库存<span id=\"J_SpanStock\" class=\"count\">") + stock +
                 GBK("</span>件</div>"));
    else
        out.line(GBK("<div class=\"tb-amount\"><span class=\"sold-out\">已抢光</span></div>"));
    out.line(GBK("<div class=\"tb-start\">开始时间：") + offer.startTime + "</div>");
    out.line("</div>");
    pageFoot(out);
    return out.take();
}
