#include "collect/CollectJob.h"

#include "collect/FeedReader.h"
#include "collect/FeedTable.h"
#include "collect/ItemDetail.h"
#include "collect/PageLines.h"
#include "core/CancelToken.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "core/PageFetcher.h"
#include "core/Text.h"
#include "core/WindowPort.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

// Item addresses queued beyond the transfers in flight; enough to keep every connection busy
// while the walk reads its next listing page.
constexpr qsizetype MaxItemPagesWaiting = 64;

enum SourceChoice { AllSources, Taobao, Tmall, Juhuasuan, Taojinbi };
enum PriceChoice { AllPrices, OneYuan, NotOneYuan };

// One page of a next-page chain while it is being read.
struct ChainPage
{
    PageLines page;
    qsizetype nextLine = 0;
};

// The pages a walk has read, each kept as a digest of its address: a hostile page can name
// millions of long addresses.
class PagesRead
{
public:
    enum Verdict { New, ReadBefore, OverBound };
    explicit PagesRead(int bound) : m_bound(bound) {}
    Verdict add(const QByteArray &address)
    {
        const QByteArray digest = QCryptographicHash::hash(address, QCryptographicHash::Sha1);
        if (m_digests.contains(digest))
            return ReadBefore;
        if (m_digests.size() >= m_bound)
            return OverBound;
        m_digests.insert(digest);
        return New;
    }

private:
    const qsizetype m_bound;
    QSet<QByteArray> m_digests;
};

// An error status counts as a failure: its body is the server's error page, not the page asked for.
PageFailure failureOf(const FetchResult &result, const QByteArray &address)
{
    return {result.error, result.error == FetchError::None ? result.status : 0, address};
}

} // namespace

CollectJob::CollectJob(ItemTable &table, FeedTable &feeds, WindowPort &window, const CancelToken &cancel,
                       QByteArray indexUrl, const CollectBounds &bounds)
    : m_table(table), m_feeds(feeds), m_window(window), m_cancel(cancel), m_indexUrl(std::move(indexUrl)),
      m_bounds(bounds), m_transfers(&cancel)
{
}

bool CollectJob::cancelled() const
{
    return m_cancel.isCancelled();
}

bool CollectJob::run()
{
    // The bar is never full while the label says the run works: it empties first, and fills
    // after the label gives the count.
    showProgress(0);
    m_window.setStatus({JobStatus::Collecting});
    const int feedCount = discoverFeeds();
    if (feedCount >= 1)
        readFeeds(feedCount);
    completeItems();
    if (cancelled())
        return false;
    const int offers = m_table.rowCount() - 1;
    m_window.setStatus({JobStatus::OfferCount, offers});
    if (feedCount >= 1)
        showProgress(100);
    // Like every job's last box, these do not keep the next click waiting.
    if (m_full)
        m_window.showClosingMessage({.kind = JobMessage::RowBoundReached, .offers = offers});
    else if (m_pagesCut)
        m_window.showClosingMessage({.kind = JobMessage::PagesLeftUnread, .offers = offers});
    // Without this a marketplace out of reach would look like a day without offers.
    else if (m_indexFailure.failed())
        m_window.showClosingMessage({.kind = JobMessage::IndexUnreadable,
                                     .offers = offers,
                                     .failure = m_indexFailure,
                                     .tableKept = m_tableKept});
    return true;
}

void CollectJob::showProgress(long long position)
{
    if (position == m_progressShown)
        return;
    m_progressShown = position;
    m_window.setProgress(position);
}

int CollectJob::discoverFeeds()
{
    m_feedsFailure = {};
    m_listingPageRead = false;
    const FetchResult index = m_transfers.fetch(m_indexUrl);
    if (cancelled())
        return 0;
    const PageLines lines(bytesToText(index.body));
    int feedCount = 0;
    // The table has no room for more feeds; further feed lines are left out.
    for (qsizetype n = 0; n < lines.lineCount() && feedCount < FeedTable::SlotCount; ++n) {
        const QByteArray line = lines.line(n);
        if (findText(line, QByteArrayLiteral("data-url")) < 0)
            continue;
        m_feeds.setSlot(feedCount + 1,
                        extractBetween(line, QByteArrayLiteral("data-url=\""), QByteArrayLiteral("\">")));
        ++feedCount;
    }
    // Feeds found explain themselves; an error page that names some is still read.
    m_indexFailure = feedCount == 0 ? failureOf(index, m_indexUrl) : PageFailure{};
    // A passing network fault does not cost the shopper the rows of the last collection: the
    // table is emptied only for an index page that was read.
    m_tableKept = m_indexFailure.failed() && m_table.rowCount() > 1;
    if (m_tableKept)
        return 0;
    m_table.resetTable();
    m_table.setRowCount(1);
    m_table.writeHeader();
    return feedCount;
}

void CollectJob::readFeeds(int feedCount)
{
    // Slots above feedCount hold addresses of earlier runs, which this run's index page no
    // longer names.
    for (int slot = 1; slot <= std::min(feedCount, FeedTable::SlotCount); ++slot) {
        if (stopped())
            return;
        const QByteArray feedAddress = m_feeds.slot(slot);
        if (feedAddress.isEmpty())
            continue;
        FetchResult feed = m_transfers.fetch(feedAddress);
        if (cancelled())
            return;
        noteRead(feed, false, feedAddress);
        QByteArray body = bytesToText(std::move(feed.body));
        // The feeds before this one are done; the bar is full only once the label gives the count.
        showProgress(static_cast<long long>(double(slot - 1) / double(feedCount) * 100.0));
        crawlListingPage(feedListingAddress(std::move(body)));
    }
}

void CollectJob::crawlListingPage(const QByteArray &address)
{
    // The chain is walked with a stack of its pages rather than by recursion, so a long
    // chain cannot exhaust the thread's stack. A page already read in this walk is not read
    // again: pages that link to their next page twice (at the top and at the bottom) would
    // otherwise be read once per path, twice as often at every level, and a chain that loops
    // back would never end.
    std::vector<ChainPage> chain;
    PagesRead read(m_bounds.maxPagesPerWalk);
    qsizetype held = 0;
    const auto enter = [&](const QByteArray &pageAddress) {
        const PagesRead::Verdict verdict = read.add(pageAddress);
        m_pagesCut = m_pagesCut || verdict == PagesRead::OverBound;
        if (verdict != PagesRead::New)
            return;
        const FetchResult fetched = m_transfers.fetch(pageAddress);
        noteRead(fetched, true, pageAddress);
        PageLines page(bytesToText(fetched.body));
        if (cancelled())
            return;
        if (held + page.heldBytes() > m_bounds.maxHeldPageBytes) {
            m_pagesCut = true;
            return;
        }
        held += page.heldBytes();
        chain.push_back({std::move(page)});
    };

    enter(address);
    while (!chain.empty() && !stopped()) {
        ChainPage &top = chain.back();
        if (top.nextLine == top.page.lineCount()) {
            held -= top.page.heldBytes();
            chain.pop_back();
            continue;
        }
        const qsizetype index = top.nextLine++;
        const QByteArray line = top.page.line(index);
        if (isNoticeLine(line)) {
            ListingBlock block = cutListingBlock(top.page, index);
            if (blockPassesFilter(block) && roomForAnotherRow())
                appendItem(sharedShortFields(std::move(block)));
            if (stopped())
                return;
        }
        const QByteArray link = nextPageLink(line);
        if (link.isEmpty())
            continue;
        held -= top.page.heldBytes();
        top.nextLine = top.page.keepLinesFrom(top.nextLine);
        held += top.page.heldBytes();
        enter(link); // may invalidate `top`; the loop takes the new top next
    }
}

ListingBlock CollectJob::sharedShortFields(ListingBlock block)
{
    for (QByteArray *field : {&block.startTime, &block.price, &block.regularPrice, &block.source})
        *field = m_shortTexts.share(*field);
    return block;
}

void CollectJob::noteRead(const FetchResult &page, bool listingPage, const QByteArray &address)
{
    const PageFailure failure = failureOf(page, address);
    if (!failure.failed())
        m_listingPageRead = m_listingPageRead || listingPage;
    else if (!m_feedsFailure.failed())
        m_feedsFailure = failure;
}

bool CollectJob::roomForAnotherRow()
{
    m_full = m_full || m_table.rowCount() - 1 >= m_bounds.maxRows ||
             m_table.textBytesWritten() >= m_bounds.maxTextBytes;
    return !m_full;
}

bool CollectJob::blockPassesFilter(const ListingBlock &block) const
{
    if (m_window.sourceFilterChecked()) {
        switch (m_window.sourceIndex()) {
        case AllSources:
            return true;
        case Taobao:
            return textEquals(block.source, GBK("淘宝网"));
        case Tmall:
            return textEquals(block.source, GBK("天猫"));
        case Juhuasuan:
            return textEquals(block.source, GBK("聚划算"));
        case Taojinbi:
            return textEquals(block.source, GBK("淘金币"));
        default:
            return false;
        }
    }
    if (m_window.priceFilterChecked()) {
        switch (m_window.priceIndex()) {
        case AllPrices:
            return true;
        case OneYuan:
            return textEquals(block.price, GBK("￥1.00"));
        case NotOneYuan:
            return !textEquals(block.price, GBK("￥1.00"));
        default:
            return false;
        }
    }
    return false;
}

void CollectJob::appendItem(const ListingBlock &block)
{
    // A walk far ahead of a slow item server would otherwise queue an address for every row.
    m_transfers.waitUntilWaitingBelow(MaxItemPagesWaiting);
    if (cancelled())
        return;
    const int row = m_table.rowCount();
    // Written by identity: another writer may move the row before its cells are in.
    const quint64 rowId = m_table.insertRow(block.startTime, row);
    m_table.setCellOfRow(rowId, row, Column::Name, block.name);
    m_table.setCellOfRow(rowId, row, Column::Price, block.price);
    m_table.setCellOfRow(rowId, row, Column::Source, block.source);
    m_table.setCellOfRow(rowId, row, Column::ItemUrl, block.itemUrl);
    m_table.setCellOfRow(rowId, row, Column::PictureUrl, block.pictureUrl);
    m_table.setCellOfRow(rowId, row, Column::RegularPrice, block.regularPrice);
    m_transfers.start(block.itemUrl, [this, rowId, row](FetchResult &&result) {
        completeRow(rowId, row, bytesToText(result.body));
    });
}

void CollectJob::completeItems()
{
    m_transfers.finish();
}

void CollectJob::completeRow(quint64 rowId, int rowHint, const QByteArray &page)
{
    const QByteArray stock = extractStock(page);
    const bool mobile =
        textEquals(extractBetween(page, QByteArrayLiteral("seckill_platform:"), QByteArrayLiteral(",")),
                   QByteArrayLiteral("2"));
    const QByteArray qrcode =
        extractBetween(page, QByteArrayLiteral("QrcodeImgUrl:'"), QByteArrayLiteral("'\r"));
    // Rows wait for their item pages side by side, so the bound on the run's text is kept here
    // too: a row whose item cells would pass it keeps its listing cells alone.
    const qsizetype bytes = stock.size() + (mobile ? GBK("是").size() : 0) + qrcode.size();
    if (m_table.textBytesWritten() + bytes > m_bounds.maxTextBytes) {
        m_full = true;
        return;
    }
    m_table.setCellOfRow(rowId, rowHint, Column::Stock, stock);
    if (mobile)
        m_table.setCellOfRow(rowId, rowHint, Column::MobileFlag, GBK("是"));
    m_table.setCellOfRow(rowId, rowHint, Column::QrcodeUrl, qrcode);
}
