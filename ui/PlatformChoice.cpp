/*
 * Decides how the program meets the desktop before Qt starts. It reads the session's environment
 * variables and command line into a DisplayEnvironment and picks the platform plugins to prefer.
 * It answers --help and --version, or ends with NoDisplayStatus when no display is named. It then
 * probes the named X server and Wayland socket, so that a display that does not answer ends the
 * program with one line instead of Qt's abort. Whenever the user set QT_QPA_PLATFORM or passed
 * -platform, the platform and answering-display checks leave the choice to Qt. The functions keep
 * no state and hand back an EarlyExit for the caller to print.
 */
#include "ui/PlatformChoice.h"

#include "ui/ProgramHelp.h"

#include <QtGlobal>

#include <cstdio>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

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

// Example: DISPLAY=":0" with WAYLAND_DISPLAY="wayland-0" gives "xcb;wayland". DISPLAY alone gives
// an empty result, which leaves Qt its own pick.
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

int EarlyExit::print() const
{
    std::fwrite(standardOutput.constData(), 1, size_t(standardOutput.size()), stdout);
    std::fwrite(standardError.constData(), 1, size_t(standardError.size()), stderr);
    return status;
}

bool hasDisplay(const DisplayEnvironment &environment)
{
    return !environment.qpaPlatform.isEmpty() || environment.platformArgument ||
           !environment.display.isEmpty() || !environment.waylandDisplay.isEmpty();
}

// The first --help or --version wins even ahead of the display check, so `tessarine --version`
// works on a plain console. A display that is named but does not answer is left to
// exitWithoutAnsweringDisplay.
std::optional<EarlyExit> exitBeforeWindow(int argc, char **argv, const DisplayEnvironment &environment,
                                          const QByteArray &version)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return EarlyExit{0, programHelp(), {}};
        if (std::strcmp(argv[i], "--version") == 0)
            return EarlyExit{0, "tessarine " + version + "\n", {}};
    }
    if (!hasDisplay(environment))
        return EarlyExit{
            NoDisplayStatus, {}, "tessarine: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"};
    return std::nullopt;
}

namespace {

// xcb_connect hands back a connection object even when it fails. Its error state is read, and it
// is disconnected either way.
bool xAnswers(const QByteArray &display)
{
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// WAYLAND_DISPLAY names a socket in XDG_RUNTIME_DIR, or gives its whole path.
bool waylandAnswers(const QByteArray &display)
{
    // Example: "wayland-0" with XDG_RUNTIME_DIR=/run/user/1000 gives /run/user/1000/wayland-0. A
    // relative XDG_RUNTIME_DIR yields a path without a leading slash, which is refused below.
    const QByteArray path = display.startsWith('/') ? display : qgetenv("XDG_RUNTIME_DIR") + '/' + display;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The path must fit inside sun_path with room left for its terminating zero. A longer path is
    // refused rather than cut short.
    if (!path.startsWith('/') || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Only a completed connect counts as an answer. Nothing is sent, and the socket is closed at
    // once.
    const bool answers =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return answers;
}

} // namespace

std::optional<EarlyExit> exitWithoutAnsweringDisplay(const DisplayEnvironment &environment)
{
    if (!environment.qpaPlatform.isEmpty() || environment.platformArgument)
        return std::nullopt;
    const bool x = !environment.display.isEmpty();
    const bool wayland = !environment.waylandDisplay.isEmpty();
    if ((x && xAnswers(environment.display)) || (wayland && waylandAnswers(environment.waylandDisplay)))
        return std::nullopt;
    // The message names what was tried: only DISPLAY, only WAYLAND_DISPLAY, or both.
    const char *which = !wayland ? "the display named in DISPLAY does not answer"
                        : !x     ? "the display named in WAYLAND_DISPLAY does not answer"
                                 : "neither the display in DISPLAY nor the one in WAYLAND_DISPLAY answers";
    return EarlyExit{NoDisplayStatus, {}, QByteArray("tessarine: no display (") + which + ")\n"};
}
