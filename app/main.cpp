#include "collect/FeedTable.h"
#include "ui/MainWindow.h"
#include "ui/QtChineseTranslator.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    // Qt's FFmpeg media backend crashes on hosts without a sound device; GStreamer does not.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QApplication app(argc, argv);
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
