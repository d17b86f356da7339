#pragma once

// Shared by the main window tests: the window opened on the offscreen platform over an empty feed
// table, its controls found by name, and rows written into its table.

#include "collect/FeedTable.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QPalette>
#include <QStyleHints>
#include <QTest>

#include <memory>

inline QString text(const QByteArray &gbk)
{
    return gbkToUnicode(gbk);
}

inline void appendRows(ItemTable &table, int count)
{
    for (int i = 0; i < count; ++i) {
        const int row = table.rowCount();
        table.insertRow(QByteArray::number(i % 24) + ":00", row);
        table.setCell(row, 1, GBK("商品") + QByteArray::number(i));
        table.setCell(row, 5, QByteArray::number(i * 7));
    }
}

// The desktop's double-click interval while the object lives. With 0, clicks a test makes one
// after another are separate clicks however fast the machine.
class DoubleClickInterval
{
public:
    explicit DoubleClickInterval(int ms) : m_before(QGuiApplication::styleHints()->mouseDoubleClickInterval())
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(ms);
    }
    ~DoubleClickInterval() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(m_before); }
    DoubleClickInterval(const DoubleClickInterval &) = delete;
    DoubleClickInterval &operator=(const DoubleClickInterval &) = delete;

private:
    const int m_before;
};

// The window a test drives; the test class calls setUp from init() and tearDown from cleanup().
class MainWindowFixture
{
protected:
    void setUp() { m_feeds = std::make_unique<FeedTable>(); }
    void tearDown()
    {
        QApplication::setPalette(QPalette());
        m_window.reset();
        m_feeds.reset();
    }
    MainWindow &openWindow(const QByteArray &indexUrl = "http://127.0.0.1:9/")
    {
        m_window =
            std::make_unique<MainWindow>(*m_feeds, MainWindow::Addresses{indexUrl, "https://velmo.example/"});
        m_window->show();
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            qWarning("window not active");
        return *m_window;
    }
    template <class T> T *control(const char *name)
    {
        return m_window->findChild<T *>(QString::fromUtf8(name));
    }

    std::unique_ptr<FeedTable> m_feeds;
    std::unique_ptr<MainWindow> m_window;
};
