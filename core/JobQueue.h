#pragma once

#include "core/CancelToken.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Runs jobs one at a time on one worker thread, in the order they were queued, so no two
// jobs ever write the table at once and no click is lost.
class JobQueue
{
public:
    using Job = std::function<void(const CancelToken &)>;

    JobQueue();
    ~JobQueue();
    JobQueue(const JobQueue &) = delete;
    JobQueue &operator=(const JobQueue &) = delete;

    void enqueue(Job job);
    // Jobs queued or running.
    int pendingCount() const;
    // Blocks until every queued job has run (tests and benchmarks).
    void waitUntilIdle();
    // Cancels the running job, drops the queued ones and joins the worker.
    void shutdown();

private:
    void run();

    CancelToken m_cancel;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;  // guarded by m_mutex
    bool m_running = false;  // guarded by m_mutex
    bool m_stopping = false; // guarded by m_mutex
    std::thread m_worker;
};
