#pragma once

#include "collect/ListingBlock.h"

#include <QByteArray>

class CancelToken;
class FeedTable;
class ItemTable;
class WindowPort;

// The job behind 刷新: reads the index page, its feeds and their listing pages, and fills
// the table with the offers that pass the window's filter. Runs on a job thread; reaches
// the window only through WindowPort. An index page that could not be read is reported in a
// message box once the label shows the count. A cancelled run stops at the next fetch and writes
// nothing more to the window.
class CollectJob
{
public:
    CollectJob(ItemTable &table, FeedTable &feeds, WindowPort &window, const CancelToken &cancel,
               QByteArray indexUrl);

    void run();
    int discoverFeeds();
    void readFeeds(int feedCount);
    // Reads the page and the chain of its next pages, depth first: the rows of a next page
    // come before those of later blocks on the page that links to it. Each page is read at
    // most once per call, however many links lead to it.
    void crawlListingPage(const QByteArray &address);
    bool blockPassesFilter(const ListingBlock &block) const;
    void appendItem(const ListingBlock &block);
    // Why the last run could not read the index page, as its message names it; empty when it was read.
    QByteArray indexFailure() const { return m_indexFailure; }

private:
    bool cancelled() const;

    ItemTable &m_table;
    FeedTable &m_feeds;
    WindowPort &m_window;
    const CancelToken &m_cancel;
    const QByteArray m_indexUrl;
    QByteArray m_indexFailure; // why the last discoverFeeds could not read the index page
};
