#include "ui/PlatformChoice.h"

#include <QtGlobal>

#include <cstring>

DisplayEnvironment DisplayEnvironment::current(int argc, char **argv)
{
    DisplayEnvironment environment{qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
                                   qgetenv("XDG_SESSION_TYPE")};
    // Qt accepts its options with one dash or two.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            environment.platformArgument = true;
    return environment;
}

QByteArray preferredPlatform(const DisplayEnvironment &environment)
{
    if (!environment.qpaPlatform.isEmpty() || environment.platformArgument)
        return {};
    if (environment.display.isEmpty())
        return {}; // no X server: Wayland (or whatever Qt finds) is all there is
    const bool wayland = !environment.waylandDisplay.isEmpty() || environment.sessionType == "wayland";
    // Wayland stays as the fallback for a host without the X plugin's libraries.
    return wayland ? QByteArray("xcb;wayland") : QByteArray();
}

void preferGStreamerMedia()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
}
