#pragma once

#include <QByteArray>
#include <QElapsedTimer>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

// A running job's progress on a terminal: one line, redrawn a few times a second with what
// `describe` says of it and of the time taken so far (m:ss), left standing with its last figures
// at the end.
class ProgressLine
{
public:
    using Describe = std::function<QByteArray(const QByteArray &elapsed)>;
    ProgressLine(std::FILE *terminal, Describe describe);
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

private:
    void redrawUntilStopped();
    void draw();

    std::FILE *const m_terminal;
    const Describe m_describe;
    QElapsedTimer m_clock;
    QByteArray m_shown;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false; // guarded by m_mutex
    std::thread m_thread;
};
