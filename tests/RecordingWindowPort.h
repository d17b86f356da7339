#pragma once

#include "core/WindowPort.h"

#include <QByteArrayList>

#include <mutex>

// Answers the filter questions with "no filter" and records what a job shows.
class RecordingWindowPort : public WindowPort
{
public:
    bool sourceFilterChecked() const override { return false; }
    int sourceIndex() const override { return 0; }
    bool priceFilterChecked() const override { return false; }
    int priceIndex() const override { return 0; }

    void setStatusLabel(const QByteArray &text) override
    {
        std::lock_guard lock(m_mutex);
        m_labels.append(text);
        m_shown.append(text);
    }
    void setProgress(long long position) override
    {
        std::lock_guard lock(m_mutex);
        m_progress.append(position);
        m_shown.append("bar " + QByteArray::number(position));
    }
    void showClosingMessage(const QByteArray &text) override
    {
        std::lock_guard lock(m_mutex);
        m_messages.append(text);
    }

    QByteArrayList labels() const
    {
        std::lock_guard lock(m_mutex);
        return m_labels;
    }
    QByteArrayList messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    QList<long long> progress() const
    {
        std::lock_guard lock(m_mutex);
        return m_progress;
    }
    // The label's texts and the bar's positions ("bar 42") in the order they were written.
    QByteArrayList shown() const
    {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }

private:
    mutable std::mutex m_mutex;
    QByteArrayList m_labels;     // guarded by m_mutex
    QByteArrayList m_messages;   // guarded by m_mutex
    QList<long long> m_progress; // guarded by m_mutex
    QByteArrayList m_shown;      // guarded by m_mutex
};
