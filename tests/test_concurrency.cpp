// Every kind of work on one table at once: a collection, a stock refresh, a zero-stock
// filter, export snapshots, reminder ticks and the user's edits. Run under ThreadSanitizer
// by scripts/run-tsan.sh; in the other builds it still checks that no row is ever torn.
#include "RecordingWindowPort.h"

#include "collect/CollectJob.h"
#include "collect/FeedTable.h"
#include "core/CancelToken.h"
#include "core/ItemTable.h"
#include "export/HtmlExport.h"
#include "export/TextExport.h"
#include "maintain/StockRefreshJob.h"
#include "maintain/ZeroStockFilterJob.h"
#include "reminder/Clock.h"
#include "reminder/ReminderClock.h"
#include "tools/sample-marketplace/SampleMarketplace.h"

#include <QTest>

#include <atomic>
#include <thread>

namespace {

class PassEveryOffer : public RecordingWindowPort
{
public:
    bool priceFilterChecked() const override { return true; }
};

// A row is whole when its listing fields agree with one offer of the marketplace.
bool isWhole(const ItemTable::Cells &row, const QSet<QByteArray> &names)
{
    return row[1].isEmpty() || names.contains(row[1]) || row[1] == "edited";
}

} // namespace

class TestConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void everyKindOfWorkOnOneTableAtOnce();
};

void TestConcurrency::everyKindOfWorkOnOneTableAtOnce()
{
    MarketplaceOptions options;
    options.feeds = 3;
    options.pagesPerFeed = 2;
    options.offersPerPage = 20;
    SampleMarketplace market(options);
    QVERIFY(market.start());
    QSet<QByteArray> names;
    for (const SampleOffer &offer : market.offers())
        names.insert(offer.name);

    ItemTable table;
    FeedTable feeds;
    PassEveryOffer window;
    CancelToken cancel;
    std::atomic<bool> collecting{true};

    std::thread collector([&] {
        for (int run = 0; run < 2; ++run)
            CollectJob(table, feeds, window, cancel, market.indexUrl()).run();
        collecting = false;
    });
    std::thread refresher([&] {
        while (collecting)
            StockRefreshJob(table, window, cancel).run();
    });
    std::thread filter([&] {
        while (collecting) {
            ZeroStockFilterJob(table, window).run();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::thread editor([&] {
        while (collecting) {
            const int rows = table.rowCount();
            if (rows > 1) {
                table.userSetCell(table.rowId(rows / 2), rows / 2, 1, "edited");
                table.userMoveCursor(table.rowId(rows - 1), rows - 1, 2);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    const SystemClock clock;
    ReminderClock reminder(table, clock);
    int snapshots = 0;
    while (collecting) {
        const auto rows = table.snapshot();
        for (std::size_t r = 1; r < rows.size(); ++r)
            QVERIFY2(isWhole(rows[r], names), rows[r][1].constData());
        TextExport::render(rows);
        HtmlExport::render(rows);
        reminder.tick(true);
        ++snapshots;
    }
    collector.join();
    refresher.join();
    filter.join();
    editor.join();

    QVERIFY(snapshots > 0);
    const auto rows = table.snapshot();
    for (std::size_t r = 1; r < rows.size(); ++r)
        QVERIFY(isWhole(rows[r], names));
}

QTEST_GUILESS_MAIN(TestConcurrency)
#include "test_concurrency.moc"
