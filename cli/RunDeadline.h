#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CancelToken;

// --timeout: a bound on a whole run. At the deadline the run is cancelled, which aborts its
// transfers at once and keeps an earlier output file. Should the run still not end a few seconds
// later (held in a write that no reader takes), `giveUp` is called on the deadline's own thread;
// it ends the process.
class RunDeadline
{
public:
    // No bound for 0 seconds.
    RunDeadline(int seconds, CancelToken &cancel, std::function<void()> giveUp);
    ~RunDeadline();
    RunDeadline(const RunDeadline &) = delete;
    RunDeadline &operator=(const RunDeadline &) = delete;

    bool passed() const;

private:
    void watch(int seconds);

    CancelToken &m_cancel;
    const std::function<void()> m_giveUp;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ended = false;  // the run ended; guarded by m_mutex
    bool m_passed = false; // guarded by m_mutex
    std::thread m_thread;
};
