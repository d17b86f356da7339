/*
 * Shows a job's progress as one line on a terminal, redrawn in a background thread. The
 * constructor starts the clock and then the thread, which redraws every 200 ms. The destructor
 * sets m_stopping under the mutex, wakes the thread and joins it, then draws a last time and ends
 * the line. m_describe runs on the redraw thread and, at the end, on the destroying thread, but
 * never on both at once.
 */
#include "cli/ProgressLine.h"

#include <chrono>

namespace {

constexpr std::chrono::milliseconds RedrawInterval(200);

// m:ss, or h:mm:ss from the first hour on.
QByteArray elapsedText(qint64 milliseconds)
{
    // For example, 59 000 ms shows as "0:59" and 3 725 000 ms (3725 s) shows as "1:02:05".
    const qint64 seconds = milliseconds / 1000;
    const auto twoDigits = [](qint64 number) { return QByteArray::number(number).rightJustified(2, '0'); };
    if (seconds < 3600)
        return QByteArray::number(seconds / 60) + ':' + twoDigits(seconds % 60);
    return QByteArray::number(seconds / 3600) + ':' + twoDigits(seconds / 60 % 60) + ':' +
           twoDigits(seconds % 60);
}

} // namespace

ProgressLine::ProgressLine(std::FILE *terminal, Describe describe)
    : m_terminal(terminal), m_describe(std::move(describe))
{
    m_clock.start();
    m_thread = std::thread([this] { redrawUntilStopped(); });
}

ProgressLine::~ProgressLine()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
    draw();
    std::fputc('\n', m_terminal);
    std::fflush(m_terminal);
}

void ProgressLine::redrawUntilStopped()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        lock.unlock();
        draw();
        lock.lock();
        // The predicate ends the wait as soon as m_stopping is set, so the destructor does not
        // wait out the interval.
        m_wake.wait_for(lock, RedrawInterval, [this] { return m_stopping; });
    }
}

void ProgressLine::draw()
{
    const QByteArray line = m_describe(elapsedText(m_clock.elapsed()));
    // If the text has not changed, nothing is written, so the terminal is not redrawn for nothing.
    if (line == m_shown)
        return;
    m_shown = line;
    // Back to the line's start, the new text, and the rest of the old one erased.
    std::fputs(("\r" + line + "\x1b[K").constData(), m_terminal);
    std::fflush(m_terminal);
}
