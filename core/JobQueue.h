#pragma once

#include "core/CancelToken.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Runs jobs one at a time on one worker thread, in the order they were queued, so no two
// jobs ever write the table at once. Each job has a token of its own: stopping one ends it and
// drops the waiting jobs of its kind, and leaves the others free to run.
class JobQueue
{
public:
    using Job = std::function<void(const CancelToken &)>;
    // What a job does, as far as the queue cares; jobs of kind 0 are all different.
    using Kind = int;
    static constexpr Kind AnyKind = 0;

    JobQueue();
    ~JobQueue();
    JobQueue(const JobQueue &) = delete;
    JobQueue &operator=(const JobQueue &) = delete;

    void enqueue(Job job, Kind kind = AnyKind);
    // Queues the job unless one of the same kind waits to start already, which will do all
    // this one would; returns whether it was queued.
    bool enqueueUnlessWaiting(Job job, Kind kind);
    // Jobs queued or running.
    int pendingCount() const;
    // Cancels the running job, if any, and drops the waiting jobs of its kind: they would
    // only begin again what the user just stopped. Jobs of other kinds still run after it.
    // Returns whether a job was running.
    bool stopRunning();
    // Blocks until every queued job has run (tests and benchmarks).
    void waitUntilIdle();
    // Blocks until every queued job has run or `timeout` has passed; returns whether they have.
    bool waitUntilIdleFor(std::chrono::milliseconds timeout);
    // Cancels the running job, drops the queued ones and joins the worker.
    void shutdown();

private:
    struct Entry
    {
        Job job;
        Kind kind = AnyKind;
    };

    void run();
    void dropWaiting(Kind kind);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Entry> m_jobs;               // guarded by m_mutex
    std::shared_ptr<CancelToken> m_current; // guarded by m_mutex: the running job's token
    Kind m_currentKind = AnyKind;           // guarded by m_mutex
    bool m_stopping = false;                // guarded by m_mutex
    std::thread m_worker;
};
