#include "cli/ProgressLine.h"

#include <chrono>

namespace {

constexpr std::chrono::milliseconds RedrawInterval(200);

} // namespace

ProgressLine::ProgressLine(std::FILE *terminal, std::function<QByteArray()> describe)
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

QByteArray ProgressLine::elapsedText(qint64 milliseconds)
{
    const qint64 seconds = milliseconds / 1000;
    const QByteArray minutesAndSeconds =
        QByteArray::number(seconds / 60 % 60).rightJustified(seconds >= 3600 ? 2 : 1, '0') + ':' +
        QByteArray::number(seconds % 60).rightJustified(2, '0');
    return seconds >= 3600 ? QByteArray::number(seconds / 3600) + ':' + minutesAndSeconds : minutesAndSeconds;
}

void ProgressLine::redrawUntilStopped()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        lock.unlock();
        draw();
        lock.lock();
        m_wake.wait_for(lock, RedrawInterval, [this] { return m_stopping; });
    }
}

void ProgressLine::draw()
{
    const QByteArray line = m_describe() + ", " + elapsedText(m_clock.elapsed()) + " elapsed";
    if (line == m_shown)
        return;
    m_shown = line;
    // Back to the line's start, the new text, and the rest of the old one erased.
    std::fputs(("\r" + line + "\x1b[K").constData(), m_terminal);
    std::fflush(m_terminal);
}
