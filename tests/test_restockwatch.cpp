/*
 * Drives a RestockWatch against local item pages whose answers each test sets, and records every
 * round the watch reports. The tests check which stock changes count as restocks, which watched
 * addresses get read, how the table rows of an offer are updated, and that rounds neither overlap
 * nor outlast stop(). ItemServer serves the pages and counts how many requests are in flight at
 * once. Rounds collects the restock lists that the watch passes from its own thread. The interval
 * is set to a day, so only roundNow() starts rounds, and QTRY waits for the round count to rise.
 */
#include "LocalServers.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "maintain/RestockWatch.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

// Lets the vector data columns travel through QTest rows.
Q_DECLARE_METATYPE(std::vector<QByteArray>)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// What an item page answers: a stock count, a page without one, or nothing at all.
const QByteArray Unreadable = "<unreadable>";
// These are markers, not page text: Unreadable makes the server reply 500, and NoCount serves a
// page with no stock span. Any other value is placed in the span as the count.
const QByteArray NoCount = "<no count>";

// Item pages /item/<n> whose answer the test sets; it counts the requests in flight at once.
class ItemServer
{
public:
    // The handler is registered before start() and may run on several server threads at once, so
    // answers are read under m_mutex and the in-flight counts are atomics.
    explicit ItemServer(std::chrono::milliseconds answerAfter = 0ms) : m_answerAfter(answerAfter)
    {
        m_local.server().Get(R"(/item/(\d+))",
                             [this](const httplib::Request &request, httplib::Response &response) {
                                 const int now = ++m_inFlight;
                                 // Raises m_mostInFlight to the current count with a
                                 // compare-exchange loop. A failed exchange reloads `most`, and
                                 // the loop ends once the recorded peak is at least `now`.
                                 int most = m_mostInFlight;
                                 while (now > most && !m_mostInFlight.compare_exchange_weak(most, now)) {
                                 }
                                 // The delay keeps each request in flight, so concurrent reads
                                 // overlap long enough to be counted.
                                 std::this_thread::sleep_for(m_answerAfter);
                                 const QByteArray answer = this->answer(request.path);
                                 if (answer == Unreadable)
                                     response.status = 500;
                                 else
                                     response.set_content(page(answer).toStdString(), "text/html");
                                 --m_inFlight;
                             });
        m_local.start();
    }
    QByteArray url(int item) const { return m_local.url("/item/" + QByteArray::number(item)); }
    void setAnswer(int item, const QByteArray &answer)
    {
        std::lock_guard lock(m_mutex);
        m_answers["/item/" + std::to_string(item)] = answer;
    }
    int requestCount() { return int(m_local.requests().size()); }
    std::vector<std::string> requestedPaths()
    {
        std::vector<std::string> paths;
        for (const httplib::Request &request : m_local.requests())
            paths.push_back(request.path);
        return paths;
    }
    int mostInFlight() const { return m_mostInFlight; }

private:
    static QByteArray page(const QByteArray &answer)
    {
        if (answer == NoCount)
            return GBK("<html><body>已售罄</body></html>");
        return GBK("<html><body>库存：<span id=\"J_SpanStock\" class=\"count\">") + answer +
               GBK("</span>件</body></html>");
    }
    QByteArray answer(const std::string &path)
    {
        std::lock_guard lock(m_mutex);
        // operator[] inserts an empty answer for an item that was never set, so that page gets an
        // empty count span.
        return m_answers[path];
    }

    const std::chrono::milliseconds m_answerAfter;
    std::mutex m_mutex;
    std::map<std::string, QByteArray> m_answers; // guarded by m_mutex
    std::atomic<int> m_inFlight{0};
    std::atomic<int> m_mostInFlight{0};
    testing::LocalServer m_local; // last: stops before the state its handler reads goes
};

// Appends a row after the last one, with the name in column 1, the stock in column 5 and the
// address in column 7. These are the cells that the restocks are checked against.
void appendOffer(ItemTable &table, const QByteArray &name, const QByteArray &stock, const QByteArray &address)
{
    const int row = table.rowCount();
    table.insertRow("10:00", row);
    table.setCell(row, 1, name);
    table.setCell(row, 5, stock);
    table.setCell(row, 7, address);
}

// The rounds a watch reported, taken on the watch's thread.
class Rounds
{
public:
    RestockWatch::RoundDone recorder()
    {
        // The callback runs on the watch's thread while the test thread polls count() and last(),
        // so both sides lock the mutex.
        return [this](const std::vector<RestockWatch::Restock> &restocks) {
            std::lock_guard lock(m_mutex);
            m_rounds.push_back(restocks);
        };
    }
    int count()
    {
        std::lock_guard lock(m_mutex);
        return int(m_rounds.size());
    }
    std::vector<RestockWatch::Restock> last()
    {
        std::lock_guard lock(m_mutex);
        return m_rounds.empty() ? std::vector<RestockWatch::Restock>{} : m_rounds.back();
    }

private:
    std::mutex m_mutex;
    std::vector<std::vector<RestockWatch::Restock>> m_rounds;
};

// Only roundNow() starts a round in these tests.
constexpr std::chrono::milliseconds Never = std::chrono::hours(24);

} // namespace

class TestRestockWatch : public QObject
{
    Q_OBJECT

private slots:
    void aRestockIsAStockGoingFromNoneToSome_data();
    void aRestockIsAStockGoingFromNoneToSome();
    void watchedOffersAreReadInTheTableOrNot();
    void rowsCollectedAgainWithTheSameAddressStayWatched();
    void roundsNeverOverlapAndReadTwoPagesAtATime();
    void stoppingAbortsARoundThatWaitsOnTheServer();
};

void TestRestockWatch::aRestockIsAStockGoingFromNoneToSome_data()
{
    QTest::addColumn<QByteArray>("stockShown");
    QTest::addColumn<std::vector<QByteArray>>("answers");
    QTest::addColumn<std::vector<int>>("restocksPerRound");
    QTest::addColumn<QByteArray>("finalStock");

    // The stock goes 0 → 3 (a restock), 3 → 0 (a fall, nothing), then 0 → 5 (a restock again). The
    // per-round counts are therefore 1, 0, 1, and the table ends at 5.
    QTest::newRow("a stock of 0 going to 3, 0 and 5 restocks twice; the fall alerts nothing")
        << QByteArray("0") << std::vector<QByteArray>{"3", "0", "5"} << std::vector<int>{1, 0, 1}
        << QByteArray("5");
    QTest::newRow("an empty stock counts as none")
        << QByteArray() << std::vector<QByteArray>{"2"} << std::vector<int>{1} << QByteArray("2");
    QTest::newRow("a rise from stock in hand is no restock")
        << QByteArray("3") << std::vector<QByteArray>{"5"} << std::vector<int>{0} << QByteArray("5");
    // Unreadable leaves the known stock at 3, so the 4 that follows is a rise from stock in hand.
    // NoCount in the next row counts as none, so the same 4 becomes a restock.
    QTest::newRow("a page that cannot be read is no sell-out")
        << QByteArray("3") << std::vector<QByteArray>{Unreadable, "4"} << std::vector<int>{0, 0}
        << QByteArray("4");
    QTest::newRow("a page that shows no count is a sell-out")
        << QByteArray("3") << std::vector<QByteArray>{NoCount, "4"} << std::vector<int>{0, 1}
        << QByteArray("4");
    // A count that is not a number is written to the table as read, but no restock is reported for
    // it.
    QTest::newRow("a count that is no number is none")
        << QByteArray("0") << std::vector<QByteArray>{GBK("无")} << std::vector<int>{0} << GBK("无");
}

void TestRestockWatch::aRestockIsAStockGoingFromNoneToSome()
{
    QFETCH(QByteArray, stockShown);
    QFETCH(std::vector<QByteArray>, answers);
    QFETCH(std::vector<int>, restocksPerRound);
    QFETCH(QByteArray, finalStock);

    ItemServer server;
    ItemTable table;
    appendOffer(table, GBK("小米手环"), stockShown, server.url(1));
    Rounds rounds;
    RestockWatch watch(table, rounds.recorder(), Never);
    // The watch is told the stock the row shows, which becomes the before value of the first
    // round.
    watch.watch(server.url(1), stockShown);

    for (std::size_t round = 0; round < answers.size(); ++round) {
        server.setAnswer(1, answers[round]);
        watch.roundNow();
        // Rounds are reported from the watch's thread, so this polls until the report for this
        // round arrives.
        QTRY_COMPARE(rounds.count(), int(round) + 1);
        const auto restocks = rounds.last();
        QCOMPARE(int(restocks.size()), restocksPerRound[round]);
        for (const RestockWatch::Restock &restock : restocks) {
            QCOMPARE(restock.cells[1], GBK("小米手环"));
            QCOMPARE(restock.cells[5], answers[round]);
            // The restock names its row by id, and rowOf must find it at the offer's row 1.
            QCOMPARE(table.rowOf(restock.rowId), 1);
        }
    }
    QCOMPARE(*table.getCell(1, 5), finalStock);
}

void TestRestockWatch::watchedOffersAreReadInTheTableOrNot()
{
    ItemServer server;
    ItemTable table;
    for (int item = 1; item <= 3; ++item) {
        server.setAnswer(item, "0");
        appendOffer(table, "offer", "0", server.url(item));
    }
    // A second row with item 2's address, so a single read must update two rows.
    appendOffer(table, "the same offer again", "0", server.url(2));
    Rounds rounds;
    RestockWatch watch(table, rounds.recorder(), Never);
    watch.watch(server.url(2), "0");
    watch.watch(server.url(3), "0");
    watch.watch(server.url(9), "0", GBK("不在表里")); // in no row, as after a filtered collection
    // Item 3 stays in the table but is no longer watched, so its page must not be asked for.
    watch.unwatch(server.url(3));

    server.setAnswer(2, "7");
    server.setAnswer(9, "4");
    watch.roundNow();
    QTRY_COMPARE(rounds.count(), 1);
    std::vector<std::string> paths = server.requestedPaths();
    std::sort(paths.begin(), paths.end());
    // Sorted so the check does not depend on read order. Item 1 is in the table but was never
    // watched, so it is not read.
    QCOMPARE(paths, (std::vector<std::string>{"/item/2", "/item/9"}));
    // The offers in the table first, then the others, named as the watch was told.
    const std::vector<RestockWatch::Restock> restocks = rounds.last();
    QCOMPARE(restocks.size(), std::size_t(2));
    QCOMPARE(table.rowOf(restocks[0].rowId), 2);
    // A restock outside the table has rowId 0, and its name and address come from what watch() was
    // given.
    QCOMPARE(restocks[1].rowId, quint64(0));
    QCOMPARE(restocks[1].cells[1], GBK("不在表里"));
    QCOMPARE(restocks[1].cells[7], server.url(9));
    QCOMPARE(watch.knownStocks().value(server.url(9)), QByteArray("4"));
    // Both rows of the offer show the stock read.
    QCOMPARE(*table.getCell(2, 5), QByteArray("7"));
    QCOMPARE(*table.getCell(4, 5), QByteArray("7"));
    // Item 3's row keeps 0 because, once unwatched, it was not read.
    QCOMPARE(*table.getCell(3, 5), QByteArray("0"));
}

void TestRestockWatch::rowsCollectedAgainWithTheSameAddressStayWatched()
{
    ItemServer server;
    ItemTable table;
    appendOffer(table, GBK("旧名"), "0", server.url(1));
    Rounds rounds;
    RestockWatch watch(table, rounds.recorder(), Never);
    watch.watch(server.url(1), "0");

    // A collection empties the table and appends the offers again.
    table.resetTable();
    // A single row is left after the reset, so the watched address is in no row. The round still
    // reads it but reports nothing, since the stock is 0.
    table.setRowCount(1);
    server.setAnswer(1, "0");
    watch.roundNow();
    QTRY_COMPARE(rounds.count(), 1);
    QCOMPARE(rounds.last().size(), std::size_t(0));
    // The same address comes back under a new name. The next restock must report the new name, so
    // the watch has to find the row again by address rather than keep the old row.
    appendOffer(table, GBK("新名"), "0", server.url(1));

    server.setAnswer(1, "2");
    watch.roundNow();
    QTRY_COMPARE(rounds.count(), 2);
    QVERIFY(watch.knownStocks().contains(server.url(1)));
    QCOMPARE(rounds.last().size(), std::size_t(1));
    QCOMPARE(rounds.last().front().cells[1], GBK("新名"));
}

void TestRestockWatch::roundsNeverOverlapAndReadTwoPagesAtATime()
{
    // Every round takes far longer than the interval.
    ItemServer server(20ms);
    ItemTable table;
    Rounds rounds;
    {
        // With a 1 ms interval, starting a round on every tick while the previous one waits on 20
        // ms pages would pile up requests beyond the bound checked below.
        RestockWatch watch(table, rounds.recorder(), 1ms);
        for (int item = 1; item <= 5; ++item) {
            server.setAnswer(item, "1");
            appendOffer(table, "offer", "1", server.url(item));
            watch.watch(server.url(item), "1");
        }
        // Leaving the block destroys the watch, which can interrupt at most the round that is
        // running.
        QTRY_VERIFY(rounds.count() >= 3);
    }
    // Without overlap, at most the stopped round's pages were read beyond those of the rounds done.
    QVERIFY2(server.requestCount() <= (rounds.count() + 1) * 5, "rounds overlapped");
    // The 20 ms delay keeps requests in flight together, so the peak reflects the watch's limit on
    // parallel reads.
    QVERIFY(server.mostInFlight() <= RestockWatch::PagesInFlight);
}

void TestRestockWatch::stoppingAbortsARoundThatWaitsOnTheServer()
{
    // connected() tells when the round has reached this server, which never answers.
    testing::SilentServer silent;
    ItemTable table;
    appendOffer(table, "offer", "0", silent.url());
    Rounds rounds;
    RestockWatch watch(table, rounds.recorder(), Never);
    watch.watch(silent.url(), "0");
    watch.roundNow();
    QTRY_VERIFY(silent.connected()); // the round is under way
    watch.stop();                    // returns although the server never answers
    // The aborted round reports nothing.
    QCOMPARE(rounds.count(), 0);
}

QTEST_GUILESS_MAIN(TestRestockWatch)
#include "test_restockwatch.moc"
