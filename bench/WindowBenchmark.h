#pragma once

#include "collect/FeedTable.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QByteArray>
#include <QtGlobal>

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
