#pragma once

#include <QByteArray>

// What the desktop session offers, as its environment and the command line tell it.
struct DisplayEnvironment
{
    QByteArray qpaPlatform;        // QT_QPA_PLATFORM
    QByteArray display;            // DISPLAY: an X server, XWayland included
    QByteArray waylandDisplay;     // WAYLAND_DISPLAY
    QByteArray sessionType;        // XDG_SESSION_TYPE
    bool platformArgument = false; // -platform given to Qt on the command line

    static DisplayEnvironment current(int argc, char **argv);
};

// The platform plugins to ask Qt for, in order, or empty to leave Qt its own choice. A Wayland
// session that also runs XWayland gets X11 first: only there can the window open centred and the
// balloon stand at the screen's bottom right corner. A platform the user chose explicitly is kept.
QByteArray preferredPlatform(const DisplayEnvironment &environment);

// Qt's FFmpeg media backend crashes on hosts without a sound device; GStreamer does not. Asks for
// GStreamer unless the user chose a backend in QT_MEDIA_BACKEND.
void preferGStreamerMedia();
