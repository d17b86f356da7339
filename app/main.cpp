#include "collect/FeedTable.h"
#include "ui/MainWindow.h"
#include "ui/PlatformChoice.h"
#include "ui/QtChineseTranslator.h"
#include "ui/SettingsFiles.h"

#include <QApplication>

#include <csignal>
#include <memory>
#include <optional>

int main(int argc, char *argv[])
{
    const DisplayEnvironment environment = DisplayEnvironment::current(argc, argv);
    if (const std::optional<EarlyExit> early = exitBeforeWindow(argc, argv, environment, TESSARINE_VERSION))
        return early->print();
    preferGStreamerMedia();
    const QByteArray platform = preferredPlatform(environment);
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    // An export written into a FIFO whose reader went away fails with its reason instead.
    std::signal(SIGPIPE, SIG_IGN);
    std::optional<NoDisplayGuard> noDisplay(std::in_place);
    QApplication app(argc, argv);
    noDisplay.reset();
    if (!platform.isEmpty())
        qunsetenv("QT_QPA_PLATFORM"); // the browser it starts makes its own choice
    QApplication::setApplicationName(QStringLiteral("Tessarine"));
    QApplication::setApplicationVersion(QStringLiteral(TESSARINE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.blogspot.velmo.Tessarine"));
    keepNoSettingsFiles();
    QtChineseTranslator qtTexts;
    QApplication::installTranslator(&qtTexts);

    auto feeds = std::make_unique<FeedTable>();
    int result = 0;
    {
        MainWindow window(*feeds, {TESSARINE_INDEX_URL, TESSARINE_INFO_URL});
        window.show();
        result = app.exec();
    } // the window, its table and its job worker are gone before the feed table goes
    feeds.reset();
    return result;
}
