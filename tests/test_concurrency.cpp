// Every kind of work on one table at once: a collection, a stock refresh, a zero-stock
// filter, export snapshots, reminder ticks and the user's edits. Run under ThreadSanitizer
// by scripts/run-tsan.sh; in the other builds it still checks that no row is ever torn.
#include "RecordingWindowPort.h"
#include "SampleRows.h"

#include "collect/CollectJob.h"
#include "collect/FeedTable.h"
#include "core/CancelToken.h"
#include "core/ItemTable.h"
#include "export/TableRender.h"
#include "maintain/StockRefreshJob.h"
#include "maintain/ZeroStockFilterJob.h"
#include "reminder/Clock.h"
#include "reminder/ReminderClock.h"
#include "tools/sample-marketplace/SampleMarketplace.h"

#include <QHash>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

class PassEveryOffer : public RecordingWindowPort
{
public:
    bool priceFilterChecked() const override { return true; }
};

using Offers = QMultiHash<QByteArray, ItemTable::Cells>; // offers' rows, by item address and by name

// A row is whole when every cell holds either its offer's text or nothing yet (a row is appended
// and then filled cell by cell); the name may be the user's edit. Its offer is found by its
// address, or, while the address is not yet written, among the offers of its name.
bool isWhole(const ItemTable::Cells &row, const Offers &offers)
{
    const QByteArray key = row[7].isEmpty() ? row[1] : row[7];
    if (row[7].isEmpty() && row[1] == "edited")
        return true;
    const auto agrees = [&row](const ItemTable::Cells &offer) {
        for (int c = 0; c < ItemTable::ColumnCount; ++c) {
            if (!row[c].isEmpty() && row[c] != offer[c] && !(c == 1 && row[c] == "edited"))
                return false;
        }
        return true;
    };
    const auto [first, last] = offers.equal_range(key);
    return key.isEmpty() || std::any_of(first, last, agrees);
}

// The row's cells, for a failure report.
QByteArray describe(const ItemTable::Cells &row)
{
    QByteArray text;
    for (int c = 0; c < ItemTable::ColumnCount; ++c)
        text += QByteArray::number(c) + "=[" + row[c] + "] ";
    return text;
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
    Offers offers;
    for (const SampleOffer &offer : market.offers()) {
        offers.insert(offer.itemUrl, rowOf(offer));
        offers.insert(offer.name, rowOf(offer));
    }

    ItemTable table;
    FeedTable feeds;
    PassEveryOffer window;
    CancelToken cancel;
    std::atomic<bool> collecting{true};
    std::thread collector, refresher, filter, editor;
    // A failed check ends the run and joins every thread, so the failure is reported.
    const auto joinAll = qScopeGuard([&] {
        cancel.cancel();
        for (std::thread *thread : {&collector, &refresher, &filter, &editor}) {
            if (thread->joinable())
                thread->join();
        }
    });

    collector = std::thread([&] {
        for (int run = 0; run < 2; ++run)
            CollectJob(table, feeds, window, cancel, market.indexUrl()).run();
        collecting = false;
    });
    refresher = std::thread([&] {
        while (collecting)
            StockRefreshJob(table, window, cancel).run();
    });
    filter = std::thread([&] {
        while (collecting) {
            ZeroStockFilterJob(table, window).run();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    editor = std::thread([&] {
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
    const CancelToken neverCancelled;
    while (collecting) {
        const auto rows = table.snapshot();
        for (std::size_t r = 1; r < rows.size(); ++r)
            QVERIFY2(isWhole(rows[r], offers),
                     (describe(rows[r]) + "; the offer: " + describe(offers.value(rows[r][7]))).constData());
        renderTable(table, ExportFormat::Text, neverCancelled);
        renderTable(table, ExportFormat::Html, neverCancelled);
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
        QVERIFY2(isWhole(rows[r], offers),
                 (describe(rows[r]) + "; the offer: " + describe(offers.value(rows[r][7]))).constData());
}

QTEST_GUILESS_MAIN(TestConcurrency)
#include "test_concurrency.moc"
