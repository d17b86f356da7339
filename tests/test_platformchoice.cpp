#include "ui/PlatformChoice.h"

#include <QTest>

class TestPlatformChoice : public QObject
{
    Q_OBJECT

private slots:
    void waylandSessionsWithXWaylandGetX11First_data();
    void waylandSessionsWithXWaylandGetX11First();
    void theCommandLineCountsAsAnExplicitChoice_data();
    void theCommandLineCountsAsAnExplicitChoice();
    void aMediaBackendTheUserChoseIsKept_data();
    void aMediaBackendTheUserChoseIsKept();
};

void TestPlatformChoice::waylandSessionsWithXWaylandGetX11First_data()
{
    QTest::addColumn<QByteArray>("qpaPlatform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("chosen");

    QTest::newRow("a Wayland session with XWayland runs on X11")
        << QByteArray() << QByteArray(":0") << QByteArray("wayland-0") << QByteArray("wayland")
        << QByteArray("xcb;wayland");
    QTest::newRow("a Wayland socket without a session type still counts as Wayland")
        << QByteArray() << QByteArray(":1") << QByteArray("wayland-1") << QByteArray()
        << QByteArray("xcb;wayland");
    QTest::newRow("a session typed wayland without its socket name still counts as Wayland")
        << QByteArray() << QByteArray(":0") << QByteArray() << QByteArray("wayland")
        << QByteArray("xcb;wayland");
    QTest::newRow("an X11 session is left to Qt")
        << QByteArray() << QByteArray(":0") << QByteArray() << QByteArray("x11") << QByteArray();
    QTest::newRow("a Wayland-only session is left to Qt")
        << QByteArray() << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray();
    QTest::newRow("no display at all is left to Qt")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("a platform the user set is kept, Wayland included")
        << QByteArray("wayland") << QByteArray(":0") << QByteArray("wayland-0") << QByteArray("wayland")
        << QByteArray();
    QTest::newRow("a platform the user set is kept, offscreen included")
        << QByteArray("offscreen") << QByteArray(":0") << QByteArray("wayland-0") << QByteArray()
        << QByteArray();
}

void TestPlatformChoice::waylandSessionsWithXWaylandGetX11First()
{
    QFETCH(QByteArray, qpaPlatform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, sessionType);
    QFETCH(QByteArray, chosen);
    QCOMPARE(preferredPlatform({qpaPlatform, display, waylandDisplay, sessionType, false}), chosen);
}

void TestPlatformChoice::theCommandLineCountsAsAnExplicitChoice_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("chosen");

    QTest::newRow("no arguments: X11, then Wayland")
        << QByteArrayList{"tessarine"} << QByteArray("xcb;wayland");
    QTest::newRow("-platform wayland is kept")
        << QByteArrayList{"tessarine", "-platform", "wayland"} << QByteArray();
    QTest::newRow("--platform wayland is kept")
        << QByteArrayList{"tessarine", "--platform", "wayland"} << QByteArray();
    QTest::newRow("the program's own name is not an argument")
        << QByteArrayList{"-platform"} << QByteArray("xcb;wayland");
    QTest::newRow("another Qt option is no platform choice")
        << QByteArrayList{"tessarine", "-style", "fusion"} << QByteArray("xcb;wayland");
}

void TestPlatformChoice::theCommandLineCountsAsAnExplicitChoice()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, chosen);
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    qputenv("DISPLAY", ":0");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    qunsetenv("QT_QPA_PLATFORM");
    QCOMPARE(preferredPlatform(DisplayEnvironment::current(int(argv.size()), argv.data())), chosen);
}

void TestPlatformChoice::aMediaBackendTheUserChoseIsKept_data()
{
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<QByteArray>("used");

    QTest::newRow("no choice gets GStreamer") << QByteArray() << QByteArray("gstreamer");
    QTest::newRow("the user's FFmpeg is kept") << QByteArray("ffmpeg") << QByteArray("ffmpeg");
}

void TestPlatformChoice::aMediaBackendTheUserChoseIsKept()
{
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, used);
    if (chosen.isEmpty())
        qunsetenv("QT_MEDIA_BACKEND");
    else
        qputenv("QT_MEDIA_BACKEND", chosen);
    preferGStreamerMedia();
    QCOMPARE(qgetenv("QT_MEDIA_BACKEND"), used);
}

QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "test_platformchoice.moc"
