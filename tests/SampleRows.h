#pragma once

// The table a correct run makes of the sample marketplace, for the tests of the jobs that read it.
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "tools/sample-marketplace/SampleMarketplace.h"

#include <QTest>

#include <algorithm>
#include <vector>

// The row a correct collection makes of a sample marketplace's offer.
inline ItemTable::Cells rowOf(const SampleOffer &o)
{
    return {{o.startTime,
             o.name,
             o.price,
             o.source,
             o.mobile ? GBK("是") : QByteArray(),
             o.stock,
             {},
             o.itemUrl,
             o.pictureUrl,
             {},
             o.regularPrice,
             o.qrcodeUrl}};
}

// The first data row that differs from the marketplace's offers, -1 when the table holds
// exactly those rows.
inline int firstRowDifferingFrom(const ItemTable &table, const std::vector<SampleOffer> &offers)
{
    const auto rows = table.snapshot();
    for (size_t i = 0; i < std::max(rows.size() - 1, offers.size()); ++i) {
        if (i + 1 >= rows.size() || i >= offers.size() || rows[i + 1] != rowOf(offers[i]))
            return int(i + 1);
    }
    return -1;
}

// The columns and rows of a data table of the ways the marketplace answers. Every answer is a
// little late, so that the connections of a run overlap.
inline void addWaysOfAnswering()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("jitterMs");
    QTest::addColumn<bool>("brokenItemPages");

    QTest::newRow("answers come in the order asked") << 20 << 0 << false;
    QTest::newRow("answers come in shuffled order") << 5 << 30 << false;
    QTest::newRow("some item pages are refused, cut short or missing, answers shuffled") << 5 << 30 << true;
}

// The marketplace's options for the current row of that table.
inline MarketplaceOptions currentWayOfAnswering()
{
    QFETCH(int, delayMs);
    QFETCH(int, jitterMs);
    QFETCH(bool, brokenItemPages);
    MarketplaceOptions options;
    options.delayMs = delayMs;
    options.jitterMs = jitterMs;
    options.brokenItemPages = brokenItemPages;
    return options;
}
