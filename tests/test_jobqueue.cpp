#include "core/JobQueue.h"

#include <QTest>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class TestJobQueue : public QObject
{
    Q_OBJECT

private slots:
    void jobsRunOneAtATimeInClickOrder();
    void shutdownCancelsTheRunningJobAndDropsTheQueue();
};

void TestJobQueue::jobsRunOneAtATimeInClickOrder()
{
    JobQueue queue;
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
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
    std::atomic<bool> started{false};
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> queuedRan{false};
    queue.enqueue([&](const CancelToken &cancel) {
        started = true;
        while (!cancel.isCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawCancel = true;
    });
    queue.enqueue([&](const CancelToken &) { queuedRan = true; });
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    queue.shutdown();
    QVERIFY(sawCancel);
    QVERIFY(!queuedRan);
    queue.enqueue([&](const CancelToken &) { queuedRan = true; }); // refused after shutdown
    QVERIFY(!queuedRan);
}

QTEST_APPLESS_MAIN(TestJobQueue)
#include "test_jobqueue.moc"
