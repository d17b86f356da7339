#pragma once

#include "core/WindowPort.h"

#include <QPointer>

#include <atomic>

class QLabel;
class QProgressBar;
class QWidget;

// How a job reaches the window from its own thread. Filter reads come from atomics that the
// controls keep current on the window thread; what a job tells is worded on its thread and
// handed to the window thread, and a box leaves the window usable.
class MainWindowPort : public WindowPort
{
public:
    MainWindowPort(QWidget *window, QLabel *label, QProgressBar *progress);

    bool sourceFilterChecked() const override { return m_sourceChecked; }
    int sourceIndex() const override { return m_sourceIndex; }
    bool priceFilterChecked() const override { return m_priceChecked; }
    int priceIndex() const override { return m_priceIndex; }

    void setStatus(const JobStatus &status) override;
    void setProgress(long long position) override;
    void showClosingMessage(const JobMessage &message) override;
    // The same box for a text of the window's own (GBK); from any thread.
    void showBox(const QByteArray &text);

    // Called on the window thread by the controls' signals.
    void setSourceChecked(bool checked) { m_sourceChecked = checked; }
    void setSourceIndex(int index) { m_sourceIndex = index; }
    void setPriceChecked(bool checked) { m_priceChecked = checked; }
    void setPriceIndex(int index) { m_priceIndex = index; }

    // The window is closing: the open boxes close, and no box opens again.
    void release();

private:
    void openBox(const QByteArray &text);

    QWidget *m_window;
    QPointer<QLabel> m_label;
    QPointer<QProgressBar> m_progress;
    std::atomic<bool> m_sourceChecked{false};
    std::atomic<int> m_sourceIndex{-1};
    std::atomic<bool> m_priceChecked{false};
    std::atomic<int> m_priceIndex{-1};

    std::atomic<bool> m_released{false};
};
