#pragma once

#include "collect/ListingBlock.h"
#include "collect/TextPool.h"
#include "core/PageFailure.h"
#include "core/TransferLoop.h"

#include <QByteArray>

class CancelToken;
class FeedTable;
class ItemTable;
class WindowPort;

// What one collection may cost, whatever the marketplace sends. A shopper's marketplace has
// thousands of offers on pages of a few hundred kilobytes; these bounds lie far above that.
struct CollectBounds
{
    int maxRows = 100000;                   // data rows; then the collection stops and says so
    qsizetype maxTextBytes = 128 << 20;     // text written into the table's cells, the same
    qsizetype maxHeldPageBytes = 256 << 20; // listing pages one walk holds at once
    int maxPagesPerWalk = 50000;            // pages one walk reads, its start page included
};

// The job behind 刷新: reads the index page, its feeds and their listing pages, and fills
// the table with the offers that pass the window's filter. Runs on a job thread; reaches
// the window only through WindowPort. The table is emptied once the index page has been read;
// a run that found no feed because the index page could not be read keeps the rows it found
// and says why in a message box once the label shows the count; so does a run that stopped or
// left pages unread at its bounds, keeping the rows it had. A cancelled run stops at the next
// fetch and writes nothing more to the window.
class CollectJob
{
public:
    CollectJob(ItemTable &table, FeedTable &feeds, WindowPort &window, const CancelToken &cancel,
               QByteArray indexUrl, const CollectBounds &bounds = {});

    // Returns false when the run was cancelled before its end, true when it ended (and said so).
    bool run();
    int discoverFeeds();
    void readFeeds(int feedCount);
    // Reads the page and the chain of its next pages, depth first: the rows of a next page
    // come before those of later blocks on the page that links to it. Each page is read at
    // most once per call, however many links lead to it. A next page that takes the pages held
    // beyond their bound once read is dropped unwalked; no page past the walk's bound is read.
    void crawlListingPage(const QByteArray &address);
    bool blockPassesFilter(const ListingBlock &block) const;
    // Appends the block's row with its listing cells and starts the fetch of its item page;
    // the item cells are written to that row when the page arrives, while the walk goes on.
    void appendItem(const ListingBlock &block);
    // Returns when every item page started has been written to its row (or the run is cancelled).
    void completeItems();
    // Why the last run found no feed on the index page; none when it read the page.
    PageFailure indexFailure() const { return m_indexFailure; }
    // When the index page named feeds but the last run could read none of their listing pages:
    // why the first could not be read (its feed, or the listing page itself); none otherwise.
    PageFailure feedsFailure() const { return m_listingPageRead ? PageFailure{} : m_feedsFailure; }
    // Whether the last run stopped at its bounds on rows or text, or a walk left pages unread at its own.
    bool reachedBounds() const { return m_full || m_pagesCut; }

private:
    bool cancelled() const;
    void showProgress(long long position);
    void completeRow(quint64 rowId, int rowHint, const QByteArray &page);
    bool stopped() const { return m_full || cancelled(); }
    bool roomForAnotherRow();
    void noteRead(const FetchResult &page, bool listingPage, const QByteArray &address);
    ListingBlock sharedShortFields(ListingBlock block);

    ItemTable &m_table;
    FeedTable &m_feeds;
    WindowPort &m_window;
    const CancelToken &m_cancel;
    const QByteArray m_indexUrl;
    const CollectBounds m_bounds;
    PageFailure m_indexFailure; // why the last discoverFeeds found no feed, when a failure explains it
    PageFailure m_feedsFailure; // the first feed or listing page of the run that could not be read
    bool m_listingPageRead = false;
    bool m_full = false;      // the run reached the bound on its rows or their text
    bool m_pagesCut = false;  // a walk left pages unread at its bounds
    bool m_tableKept = false; // the index page could not be read, and the earlier rows stay
    long long m_progressShown = -1;
    TextPool m_shortTexts;
    TransferLoop m_transfers; // the walk's pages and the item pages, side by side
};
