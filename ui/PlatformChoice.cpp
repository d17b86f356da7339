#include "ui/PlatformChoice.h"

#include "ui/ProgramHelp.h"

#include <QList>
#include <QtGlobal>

#include <cstdio>
#include <cstring>
#include <tuple>

#include <unistd.h>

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

QtMessageHandler g_previousHandler = nullptr;
// Qt's messages about its platform while it opens: the window's own start says nothing more.
QList<std::tuple<QtMsgType, QByteArray, QString>> g_heldMessages;

void sayNoDisplayInsteadOfAborting(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg && message.contains(QLatin1String("no Qt platform plugin could be initialized"))) {
        static const char line[] = "tessarine: no display (the display named in DISPLAY does not answer)\n";
        std::ignore = write(STDERR_FILENO, line, sizeof line - 1);
        _exit(NoDisplayStatus);
    }
    const QByteArray category(context.category ? context.category : "");
    if (category.startsWith("qt.qpa"))
        g_heldMessages.append({type, category, message});
    else
        g_previousHandler(type, context, message);
}

} // namespace

NoDisplayGuard::NoDisplayGuard()
{
    g_previousHandler = qInstallMessageHandler(sayNoDisplayInsteadOfAborting);
}

NoDisplayGuard::~NoDisplayGuard()
{
    qInstallMessageHandler(g_previousHandler);
    for (const auto &[type, category, message] : std::as_const(g_heldMessages)) {
        const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
        g_previousHandler(type, context, message);
    }
    g_heldMessages.clear();
}
