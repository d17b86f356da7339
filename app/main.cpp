#include "collect/FeedTable.h"
#include "files/LeftoverGuard.h"
#include "shopperlist/ShopperList.h"
#include "ui/MainWindow.h"
#include "ui/PlatformChoice.h"
#include "ui/QtChineseTranslator.h"
#include "ui/SettingsFiles.h"
#include "ui/SingleInstance.h"

#include <QApplication>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

int main(int argc, char *argv[])
{
    LeftoverGuard::installSignalHandlers();
    const DisplayEnvironment environment = DisplayEnvironment::current(argc, argv);
    if (const std::optional<EarlyExit> early = exitBeforeWindow(argc, argv, environment, TESSARINE_VERSION))
        return early->print();
    if (const std::optional<EarlyExit> early = exitWithoutAnsweringDisplay(environment))
        return early->print();
    preferGStreamerMedia();
    const QByteArray platform = preferredPlatform(environment);
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    // An export written into a FIFO whose reader went away fails with its reason instead.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    if (!platform.isEmpty())
        qunsetenv("QT_QPA_PLATFORM"); // the browser it starts makes its own choice
    QApplication::setApplicationName(QStringLiteral("Tessarine"));
    QApplication::setApplicationVersion(QStringLiteral(TESSARINE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.blogspot.velmo.Tessarine"));
    keepNoSettingsFiles();
    QtChineseTranslator qtTexts;
    QApplication::installTranslator(&qtTexts);

    // One window per user's list: a second start brings the first window forward and ends.
    const QString listPath = ShopperList::defaultPath();
    SingleInstance instance(QFileInfo(listPath).absolutePath());
    const SingleInstance::Start start = instance.start();
    std::fputs(qPrintable(instance.message()), stderr);
    if (start == SingleInstance::Start::HandedOver)
        return 0;
    if (start != SingleInstance::Start::First)
        return 1;

    auto feeds = std::make_unique<FeedTable>();
    int result = 0;
    {
        MainWindow window(*feeds, {TESSARINE_INDEX_URL, TESSARINE_INFO_URL});
        window.show();
        window.keepListIn(listPath);
        QObject::connect(&instance, &SingleInstance::forwardAsked, &window, &MainWindow::bringForward);
        result = app.exec();
    } // the window, its table and its job worker are gone before the feed table goes
    feeds.reset();
    return result;
}
