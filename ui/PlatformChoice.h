#pragma once

#include <QByteArray>

#include <optional>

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

// What the program answers before it opens any window, and how it ends then.
struct EarlyExit
{
    int status = 0;
    QByteArray standardOutput;
    QByteArray standardError;

    // Writes both texts and returns the status.
    int print() const;
};

// The status of a start without a display.
constexpr int NoDisplayStatus = 2;

// Whether the window has somewhere to open: an X server, a Wayland compositor, or a platform the
// user chose (offscreen, vnc, ...), which is then Qt's to answer for.
bool hasDisplay(const DisplayEnvironment &environment);

// `--help` and `--version` are answered without a display, as desktop programs do; without a
// display the program says so in one line rather than letting Qt abort. Nothing when the window
// may open.
std::optional<EarlyExit> exitBeforeWindow(int argc, char **argv, const DisplayEnvironment &environment,
                                          const QByteArray &version);

// Asks the displays the environment names whether they answer, before Qt opens any: the X server
// in DISPLAY (through xcb, which presents the user's authorisation as Qt would) and the Wayland
// compositor's socket in WAYLAND_DISPLAY. When none answers, the program ends with one line and
// NoDisplayStatus rather than Qt's abort; when one does, Qt opens it. A platform the user chose is
// Qt's to answer for.
std::optional<EarlyExit> exitWithoutAnsweringDisplay(const DisplayEnvironment &environment);
