#include "core/JobQueue.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
constexpr int JobNiceness = 3;
}

JobQueue::JobQueue() : m_worker([this] { run(); }) {}

JobQueue::~JobQueue()
{
    shutdown();
}

void JobQueue::enqueue(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

int JobQueue::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_jobs.size()) + (m_running ? 1 : 0);
}

void JobQueue::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_stopping || (m_jobs.empty() && !m_running); });
}

void JobQueue::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_cancel.cancel();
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
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping)
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_running = true;
        lock.unlock();
        job(m_cancel);
        job = nullptr;
        lock.lock();
        m_running = false;
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}
