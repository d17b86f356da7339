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
    }
    void setProgress(long long) override {}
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

private:
    mutable std::mutex m_mutex;
    QByteArrayList m_labels;   // guarded by m_mutex
    QByteArrayList m_messages; // guarded by m_mutex
};
