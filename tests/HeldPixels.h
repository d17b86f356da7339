#pragma once

#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

// A window's own pixels once it has painted what changed; grab() would paint it all again.
inline QImage heldPixels(QWidget &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    window.repaint();
    return window.screen()->grabWindow(window.winId()).toImage();
}
