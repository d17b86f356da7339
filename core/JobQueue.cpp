/*
 * Keeps a deque of jobs and the running job's token and kind under one mutex, drained in order by
 * a worker thread that the constructor starts. m_wake wakes the worker on a new job or on
 * shutdown, and m_idle wakes the waiters once the deque is empty and nothing runs. shutdown sets
 * m_stopping, which turns enqueue into a no-op, ends every wait and lets the worker be joined.
 */
#include "core/JobQueue.h"

#include <algorithm>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Raises only the worker thread's nice value, which lowers its scheduling priority.
constexpr int JobNiceness = 3;
}

// m_worker is declared last, so the mutex, the deque and the flags exist before the thread enters
// run().
JobQueue::JobQueue() : m_worker([this] { run(); }) {}

JobQueue::~JobQueue()
{
    shutdown();
}

void JobQueue::enqueue(Job job, Kind kind)
{
    {
        std::lock_guard lock(m_mutex);
        // After shutdown a job is dropped without notice.
        if (m_stopping)
            return;
        m_jobs.push_back({std::move(job), kind});
    }
    m_wake.notify_one();
}

bool JobQueue::enqueueUnlessWaiting(Job job, Kind kind)
{
    {
        std::lock_guard lock(m_mutex);
        // Only waiting jobs are compared: a running job of the same kind does not keep this one
        // out.
        const bool waiting = std::any_of(m_jobs.begin(), m_jobs.end(),
                                         [kind](const Entry &entry) { return entry.kind == kind; });
        if (m_stopping || waiting)
            return false;
        m_jobs.push_back({std::move(job), kind});
    }
    m_wake.notify_one();
    return true;
}

int JobQueue::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    // The running job counts once: two waiting plus one running gives 3.
    return int(m_jobs.size()) + (m_current ? 1 : 0);
}

bool JobQueue::stopRunning()
{
    std::lock_guard lock(m_mutex);
    if (!m_current)
        return false;
    // The job has to notice the token itself; m_current stays set until run() sees the job return.
    m_current->cancel();
    // AnyKind jobs are all different, so none waiting goes with it.
    if (m_currentKind != AnyKind)
        dropWaiting(m_currentKind);
    return true;
}

// Callers hold m_mutex.
void JobQueue::dropWaiting(Kind kind)
{
    m_jobs.erase(std::remove_if(m_jobs.begin(), m_jobs.end(),
                                [kind](const Entry &entry) { return entry.kind == kind; }),
                 m_jobs.end());
}

void JobQueue::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    // m_stopping ends the wait too, so shutdown releases waiters even with jobs left.
    m_idle.wait(lock, [this] { return m_stopping || (m_jobs.empty() && !m_current); });
}

bool JobQueue::waitUntilIdleFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, timeout, [this] { return m_stopping || (m_jobs.empty() && !m_current); });
}

void JobQueue::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Queued jobs never run; the running one is only cancelled, and join waits for it to
        // return.
        m_jobs.clear();
        if (m_current)
            m_current->cancel();
    }
    m_wake.notify_all();
    m_idle.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void JobQueue::run()
{
    // Jobs are background work: when the machine is busy the window thread, which shares the
    // process, goes first, so the clock and the grid keep their pace.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), JobNiceness);
    std::unique_lock lock(m_mutex);
    while (true) {
        // The predicate covers jobs queued before the wait began and spurious wakeups.
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping)
            return;
        Entry entry = std::move(m_jobs.front());
        m_jobs.pop_front();
        // A fresh token for each job, so a cancel meant for one never stops the next; the local
        // copy keeps it alive after m_current is reset.
        const auto token = std::make_shared<CancelToken>();
        m_current = token;
        m_currentKind = entry.kind;
        // Unlocked while the job runs, so enqueue, stopRunning and pendingCount do not wait for
        // it.
        lock.unlock();
        entry.job(*token);
        // The job's captures are destroyed here, outside the lock.
        entry.job = nullptr;
        lock.lock();
        m_current.reset();
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}
