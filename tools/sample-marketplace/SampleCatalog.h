#pragma once

#include "tools/sample-marketplace/SampleMarketplace.h"

#include <QByteArray>

// The marketplace's content as pure functions of the options: every page and every offer is
// made on request from its numbers. `base` is "http://127.0.0.1:<port>", without a slash.
class SampleCatalog
{
public:
    enum class ItemFault { None, Missing, Cut, Refused };

    explicit SampleCatalog(const MarketplaceOptions &options);

    int feedCount() const { return m_feeds; }
    int pageCount() const { return m_pages; }
    int offerCount() const { return m_feeds * m_pages * m_perPage; }

    ItemFault itemFault(int index) const;
    // The offer at crawl position `index` with its starting stock.
    SampleOffer offer(int index, const QByteArray &base) const;
    QByteArray startingStock(int index) const;

    QByteArray indexPage(const QByteArray &base) const;
    QByteArray feedPage(int feed, const QByteArray &base) const;
    QByteArray listingPage(int feed, int page, const QByteArray &base) const;
    // `stock` empty with `stockShown` false: the page has no stock span at all.
    QByteArray itemPage(int index, const QByteArray &stock, bool stockShown, const QByteArray &base) const;

private:
    enum class LinkPlace { After, Between, OnNotice };

    LinkPlace linkPlace(int feed, int page) const;
    int blocksBeforeLink(int feed, int page) const;
    int crawlIndex(int feed, int page, int slot) const;
    QByteArray startTime(int index) const;
    QByteArray pageName(int index) const;

    int m_feeds;
    int m_pages;
    int m_perPage;
    int m_alertMinute; // minute of the day five minutes after the rounded-up start
    bool m_brokenItems;
};
