#pragma once

#include "collect/FeedTable.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QtGlobal>

#include <ctime>

// Call before the QApplication of a window benchmark: the window is drawn offscreen unless a
// platform was named, and sound goes through GStreamer, as in the program.
inline void prepareWindowBenchmark()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

// The window of a benchmark that fills the table itself: its index address leads nowhere, so
// only what the benchmark writes is shown. Its clock has ticked once, as the program's has long
// before a user's first collection: the first tick reads every row already in the table at once.
struct OfflineWindow
{
    FeedTable feeds;
    MainWindow window{feeds, {"http://127.0.0.1:9/", "https://velmo.example/"}};

    OfflineWindow() { window.onClockTick(); }
};

// The application of a window benchmark with its offline window shown: the platform is chosen
// before the application is made.
struct OfflineWindowBenchmark
{
    OfflineWindowBenchmark(int &argc, char **argv) : app((prepareWindowBenchmark(), argc), argv)
    {
        window.show();
    }

    QApplication app;
    OfflineWindow offline;
    MainWindow &window = offline.window;
};

// What the first frame of a shown window cost: the time from the start of the event loop until a
// widget has been painted and the events that painting left are handled, and the window thread's
// CPU time in it (most of it filling a fresh backing store as large as the window).
struct FirstFrame
{
    double ms = 0;
    double cpuMs = 0;
};
inline FirstFrame firstFrame()
{
    struct PaintSeen : QObject
    {
        bool painted = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            painted = painted || event->type() == QEvent::Paint;
            return false;
        }
    } seen;
    const auto cpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    QCoreApplication::instance()->installEventFilter(&seen);
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuMs();
    while (!seen.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&seen);
    return {timer.nsecsElapsed() / 1e6, cpuMs() - cpu};
}
