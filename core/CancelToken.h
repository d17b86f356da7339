#pragma once

#include <atomic>

// Set once when the user stops the job or the program closes; jobs check it between
// fetches and the running fetch aborts its transfer.
class CancelToken
{
public:
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancelled{false};
};
