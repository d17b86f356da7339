#include "cli/RunDeadline.h"

#include "core/CancelToken.h"

#include <chrono>

namespace {

// Time a cancelled run has to wind down: its transfers end at once, a file write at its next
// piece.
constexpr std::chrono::seconds WindDown(5);

} // namespace

RunDeadline::RunDeadline(int seconds, CancelToken &cancel, std::function<void()> giveUp)
    : m_cancel(cancel), m_giveUp(std::move(giveUp))
{
    if (seconds > 0)
        m_thread = std::thread([this, seconds] { watch(seconds); });
}

RunDeadline::~RunDeadline()
{
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

bool RunDeadline::passed() const
{
    std::lock_guard lock(m_mutex);
    return m_passed;
}

void RunDeadline::watch(int seconds)
{
    std::unique_lock lock(m_mutex);
    if (m_wake.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_ended; }))
        return;
    m_passed = true;
    m_cancel.cancel();
    if (!m_wake.wait_for(lock, WindDown, [this] { return m_ended; }))
        m_giveUp();
}
