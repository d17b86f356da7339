/*
 * Tests JobQueue's ordering, stopping, shutdown and de-duplication with jobs that each take a
 * CancelToken. BlockingJob gives a job that spins until its token is cancelled, with atomic flags
 * the test polls from its own thread to learn that the job started and ended. Each test enqueues
 * jobs and then observes the queue through waitUntilIdle, stopRunning, shutdown and pendingCount.
 */
#include "core/JobQueue.h"

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A job that runs until it is cancelled, and says when it has started and ended.
class BlockingJob
{
public:
    JobQueue::Job job()
    {
        // The lambda captures this, so the BlockingJob must outlive the job; each test ends it
        // through shutdown or waitUntilIdle before the BlockingJob leaves scope.
        return [this](const CancelToken &cancel) {
            started = true;
            // Polls the token every millisecond, so a stop is seen within about one sleep.
            while (!cancel.isCancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ended = true;
        };
    }
    void waitUntilStarted() const
    {
        // Spins until the job has set started; the flags are atomic because the job sets them on a
        // thread other than the test's.
        while (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};
};

} // namespace

class TestJobQueue : public QObject
{
    Q_OBJECT

private slots:
    void jobsRunOneAtATimeInClickOrder();
    void shutdownCancelsTheRunningJobAndDropsTheQueue();
    void stoppingEndsTheRunningJobOnly_data();
    void stoppingEndsTheRunningJobOnly();
    void aJobOfAKindAlreadyWaitingIsNotQueuedAgain();
};

void TestJobQueue::jobsRunOneAtATimeInClickOrder()
{
    JobQueue queue;
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    // Twenty jobs each raise running on entry and lower it on exit; any value above 1 means two
    // ran at the same time.
    for (int i = 0; i < 20; ++i) {
        queue.enqueue([&, i](const CancelToken &) {
            if (++running > 1)
                overlapped = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            --running;
        });
    }
    // order is read only after waitUntilIdle, when no job can still push into it.
    queue.waitUntilIdle();
    QVERIFY(!overlapped);
    QCOMPARE(order.size(), std::size_t(20));
    for (int i = 0; i < 20; ++i)
        QCOMPARE(order[i], i);
    QCOMPARE(queue.pendingCount(), 0);
}

void TestJobQueue::shutdownCancelsTheRunningJobAndDropsTheQueue()
{
    JobQueue queue;
    BlockingJob running;
    std::atomic<bool> queuedRan{false};
    queue.enqueue(running.job());
    queue.enqueue([&](const CancelToken &) { queuedRan = true; });
    running.waitUntilStarted();
    queue.shutdown();
    // ended is checked right after shutdown with no wait, so shutdown must return only once the
    // running job has seen its cancel and finished.
    QVERIFY(running.ended);
    QVERIFY(!queuedRan);
    queue.enqueue([&](const CancelToken &) { queuedRan = true; }); // refused after shutdown
    QVERIFY(!queuedRan);
}

void TestJobQueue::stoppingEndsTheRunningJobOnly_data()
{
    QTest::addColumn<JobQueue::Kind>("runningKind");
    QTest::addColumn<JobQueue::Kind>("waitingKind");
    QTest::addColumn<bool>("waitingRuns");
    // Kinds are given as the plain ints 1 and 2; the AnyKind row checks that two unkinded jobs are
    // not matched to each other.
    QTest::newRow("a waiting job of another kind runs next, its token whole") << 1 << 2 << true;
    QTest::newRow("a waiting job of the stopped kind is dropped with it") << 1 << 1 << false;
    QTest::newRow("jobs of no kind are never taken for one another")
        << JobQueue::AnyKind << JobQueue::AnyKind << true;
}

void TestJobQueue::stoppingEndsTheRunningJobOnly()
{
    QFETCH(JobQueue::Kind, runningKind);
    QFETCH(JobQueue::Kind, waitingKind);
    QFETCH(bool, waitingRuns);
    JobQueue queue;
    BlockingJob running;
    std::atomic<bool> waitingRan{false};
    std::atomic<bool> waitingSawCancel{false};
    queue.enqueue(running.job(), runningKind);
    queue.enqueue(
        [&](const CancelToken &cancel) {
            waitingSawCancel = cancel.isCancelled();
            waitingRan = true;
        },
        waitingKind);
    running.waitUntilStarted();

    // stopRunning returns true only while a job runs; the final call after idle must return false.
    QVERIFY(queue.stopRunning());
    queue.waitUntilIdle();
    QVERIFY(running.ended);
    QCOMPARE(waitingRan.load(), waitingRuns);
    // A waiting job that does run gets a token that is not cancelled, whether or not it shares the
    // stopped job's kind.
    QVERIFY(!waitingSawCancel);
    QVERIFY(!queue.stopRunning()); // nothing runs now
}

void TestJobQueue::aJobOfAKindAlreadyWaitingIsNotQueuedAgain()
{
    JobQueue queue;
    BlockingJob running;
    std::atomic<int> runs{0};
    const auto counted = [&](const CancelToken &) { ++runs; };
    // enqueueUnlessWaiting returns whether it queued the job; a running job of kind 1 does not
    // count as waiting, so the next kind-1 job is still taken.
    QVERIFY(queue.enqueueUnlessWaiting(running.job(), 1));
    running.waitUntilStarted();
    // One more while the first runs; then the one waiting stands for every further click,
    // also behind a job of another kind.
    QVERIFY(queue.enqueueUnlessWaiting(counted, 1));
    queue.enqueue(counted, 2);
    // The kind-1 job waiting behind the kind-2 one still refuses a new kind-1 job, so the count is
    // 3: the running one and the two waiting.
    QVERIFY(!queue.enqueueUnlessWaiting(counted, 1));
    QCOMPARE(queue.pendingCount(), 3);

    // Cancels the blocking job so the queue can end; the two waiting jobs are dropped, which is
    // why runs is never checked.
    queue.shutdown();
}

QTEST_APPLESS_MAIN(TestJobQueue)
#include "test_jobqueue.moc"
