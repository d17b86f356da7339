/*
 * Checks the decisions made at startup before Qt opens a window. preferredPlatform turns a
 * DisplayEnvironment into a QT_QPA_PLATFORM value, or into an empty array that leaves the choice
 * to Qt. preferGStreamerMedia settles QT_MEDIA_BACKEND. exitBeforeWindow answers --help, --version
 * and a missing display with a status and texts, and exitWithoutAnsweringDisplay reports displays
 * that are named but do not answer. The first tests call these functions with environments built
 * in place or set with qputenv. The last starts the installed program as a child process with its
 * display variables removed.
 */
#include "ui/PlatformChoice.h"

#include <QProcess>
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
    void helpVersionAndAMissingDisplayAreAnsweredBeforeAnyWindow_data();
    void helpVersionAndAMissingDisplayAreAnsweredBeforeAnyWindow();
    void aDisplayThatDoesNotAnswerIsNoDisplay_data();
    void aDisplayThatDoesNotAnswerIsNoDisplay();
    void theProgramWithoutADisplaySaysSo_data();
    void theProgramWithoutADisplaySaysSo();
};

// An empty chosen value means the function leaves the platform to Qt. "xcb;wayland" asks Qt to try
// X11 first and then Wayland. That happens only when no platform was set, DISPLAY is set, and
// either WAYLAND_DISPLAY or a session type of "wayland" shows a Wayland session.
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

// The fifth field is platformArgument, false here, so only the variables decide.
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

// The argv pointers point into the list's own buffers and stay valid while arguments lives. The
// environment is set so that without arguments the X11-first choice would apply, and only the
// command line can change it.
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
    // DisplayEnvironment::current reads the variables set above together with argv. The row whose
    // only argument is "-platform" shows that argv[0] is skipped.
    QCOMPARE(preferredPlatform(DisplayEnvironment::current(int(argv.size()), argv.data())), chosen);
}

void TestPlatformChoice::aMediaBackendTheUserChoseIsKept_data()
{
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<QByteArray>("used");

    QTest::newRow("no choice gets GStreamer") << QByteArray() << QByteArray("gstreamer");
    QTest::newRow("the user's FFmpeg is kept") << QByteArray("ffmpeg") << QByteArray("ffmpeg");
}

// With no backend set, the call stores "gstreamer". A value that is already set comes back
// unchanged.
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

// A status of -1 means no early exit, so the window would open. Because the version is passed as
// "9.8", --version must print "tessarine 9.8". A lone "--help" is the program's name in argv[0],
// so it opens the window.
void TestPlatformChoice::helpVersionAndAMissingDisplayAreAnsweredBeforeAnyWindow_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("qpaPlatform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<int>("status"); // -1: the window opens
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("error");

    const QByteArray none;
    const QByteArray noDisplay = "tessarine: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n";
    QTest::newRow("an X display opens the window")
        << QByteArrayList{"tessarine"} << none << QByteArray(":0") << none << -1 << none << none;
    QTest::newRow("a Wayland display opens the window")
        << QByteArrayList{"tessarine"} << none << none << QByteArray("wayland-0") << -1 << none << none;
    QTest::newRow("a platform the user chose is Qt's to answer for")
        << QByteArrayList{"tessarine"} << QByteArray("offscreen") << none << none << -1 << none << none;
    QTest::newRow("-platform on the command line is Qt's to answer for")
        << QByteArrayList{"tessarine", "-platform", "vnc"} << none << none << none << -1 << none << none;
    QTest::newRow("no display says so in one line")
        << QByteArrayList{"tessarine"} << none << none << none << 2 << none << noDisplay;
    QTest::newRow("--version needs no display") << QByteArrayList{"tessarine", "--version"} << none << none
                                                << none << 0 << QByteArray("tessarine 9.8\n") << none;
    QTest::newRow("--help is answered with a display too")
        << QByteArrayList{"tessarine", "--help"} << none << QByteArray(":0") << none << 0
        << QByteArray("Usage: tessarine [--help | --version]\n") << none;
    QTest::newRow("the program's own name is no option")
        << QByteArrayList{"--help"} << none << QByteArray(":0") << none << -1 << none << none;
}

void TestPlatformChoice::helpVersionAndAMissingDisplayAreAnsweredBeforeAnyWindow()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, qpaPlatform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, error);
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    // platformArgument is true only when "-platform" appears among the arguments exactly as
    // written.
    DisplayEnvironment environment{qpaPlatform, display, waylandDisplay, {}, false};
    environment.platformArgument = arguments.contains("-platform");
    const std::optional<EarlyExit> early =
        exitBeforeWindow(int(argv.size()), argv.data(), environment, "9.8");
    // When there is no early exit, -1 is compared, so rows expecting the window fail if an exit is
    // given and stop here if none is.
    QCOMPARE(early ? early->status : -1, status);
    if (!early)
        return;
    // The help's first line; the rest is prose.
    QCOMPARE(early->standardOutput.left(output.size()), output);
    QCOMPARE(early->standardError, error);
}

// ":4093" names an X server and gone names a Wayland socket, and the row names say neither runs.
// The error names whichever variable's display failed to answer, or both. An empty error means no
// exit: a platform set by the user is probed by Qt, not here.
void TestPlatformChoice::aDisplayThatDoesNotAnswerIsNoDisplay_data()
{
    QTest::addColumn<QByteArray>("qpaPlatform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("error"); // empty: Qt opens it

    const QByteArray none;
    const QByteArray gone = "tessarine-no-such-wayland";
    QTest::newRow("an X server that does not run")
        << none << QByteArray(":4093") << none
        << QByteArray("tessarine: no display (the display named in DISPLAY does not answer)\n");
    QTest::newRow("a Wayland compositor that does not run")
        << none << none << gone
        << QByteArray("tessarine: no display (the display named in WAYLAND_DISPLAY does not answer)\n");
    QTest::newRow("neither of the two") << none << QByteArray(":4093") << gone
                                        << QByteArray("tessarine: no display (neither the display in DISPLAY "
                                                      "nor the one in WAYLAND_DISPLAY answers)\n");
    QTest::newRow("a platform the user chose is Qt's to answer for")
        << QByteArray("xcb") << QByteArray(":4093") << none << none;
}

// The fifth field, platformArgument, is false, so only the variables decide.
void TestPlatformChoice::aDisplayThatDoesNotAnswerIsNoDisplay()
{
    QFETCH(QByteArray, qpaPlatform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, error);
    const std::optional<EarlyExit> early =
        exitWithoutAnsweringDisplay({qpaPlatform, display, waylandDisplay, {}, false});
    // An absent exit is compared as an empty error, so it matches exactly the rows that expect no
    // message.
    QCOMPARE(early ? early->standardError : QByteArray(), error);
    if (early)
        QCOMPARE(early->status, NoDisplayStatus);
}

void TestPlatformChoice::theProgramWithoutADisplaySaysSo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("error");
    // Empty display values leave that variable unset for the child.
    QTest::addColumn<QByteArray>("display");        // DISPLAY, when one is named
    QTest::addColumn<QByteArray>("waylandDisplay"); // WAYLAND_DISPLAY, when one is named

    QTest::newRow("without arguments it says there is no display")
        << QStringList{} << 2 << QByteArray()
        << QByteArray("tessarine: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n") << QByteArray()
        << QByteArray();
    QTest::newRow("a display named but not running is no display either")
        << QStringList{} << 2 << QByteArray()
        << QByteArray("tessarine: no display (the display named in DISPLAY does not answer)\n")
        << QByteArray(":4093") << QByteArray();
    QTest::newRow("a Wayland display named but not running is no display either")
        << QStringList{} << 2 << QByteArray()
        << QByteArray("tessarine: no display (the display named in WAYLAND_DISPLAY does not answer)\n")
        << QByteArray() << QByteArray("tessarine-no-such-wayland");
    QTest::newRow("--version prints the version")
        << QStringList{"--version"} << 0 << QByteArray("tessarine " TESSARINE_VERSION "\n") << QByteArray()
        << QByteArray() << QByteArray();
    QTest::newRow("--help prints the usage")
        << QStringList{"--help"} << 0 << QByteArray("Usage: tessarine [--help | --version]\n") << QByteArray()
        << QByteArray() << QByteArray();
}

// The installed program itself, started without any display.
void TestPlatformChoice::theProgramWithoutADisplaySaysSo()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, error);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, waylandDisplay);
    // Starts from the test's own environment and removes the four variables that could name or
    // choose a display, so only each row's values reach the child.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    if (!waylandDisplay.isEmpty())
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(waylandDisplay));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TESSARINE_PROGRAM), arguments);
    // Waits up to 60 s. NormalExit shows the program ended by itself rather than crashing.
    // Standard output is compared only up to the expected text, while standard error must match
    // whole.
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    QCOMPARE(program.readAllStandardOutput().left(output.size()), output);
    QCOMPARE(program.readAllStandardError(), error);
}

// Creates a core application without a GUI, so these tests need no display of their own.
QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "test_platformchoice.moc"
