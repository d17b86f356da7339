#include "ui/TrayControl.h"

#include <QTest>
#include <QWidget>

// Without a notification area (the offscreen platform has none) a hidden window could never
// be brought back, so minimising leaves it shown, minimised, with no icon.
class TestTrayControl : public QObject
{
    Q_OBJECT

private slots:
    void withoutTrayTheMinimisedWindowStaysReachable()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        QWidget window;
        TrayControl tray(&window, QIcon());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());
        QVERIFY(window.isVisible());
        QVERIFY(window.isMinimized());
        QVERIFY(!tray.iconShown());
    }
};

QTEST_MAIN(TestTrayControl)
#include "test_traycontrol.moc"
