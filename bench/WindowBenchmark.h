#pragma once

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
