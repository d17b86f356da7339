#pragma once

#include "core/WindowPort.h"

#include <QByteArrayList>

#include <mutex>

// Answers the filter questions with "no filter" and records what a job tells the window.
class RecordingWindowPort : public WindowPort
{
public:
    bool sourceFilterChecked() const override { return false; }
    int sourceIndex() const override { return 0; }
    bool priceFilterChecked() const override { return false; }
    int priceIndex() const override { return 0; }

    void setStatus(const JobStatus &status) override
    {
        std::lock_guard lock(m_mutex);
        m_statuses.append(status);
        m_shown.append(describe(status));
    }
    void setProgress(long long position) override
    {
        std::lock_guard lock(m_mutex);
        m_progress.append(position);
        m_shown.append("bar " + QByteArray::number(position));
    }
    void showClosingMessage(const JobMessage &message) override
    {
        std::lock_guard lock(m_mutex);
        m_messages.append(message);
    }

    QList<JobStatus> statuses() const
    {
        std::lock_guard lock(m_mutex);
        return m_statuses;
    }
    QList<JobMessage> messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    QList<long long> progress() const
    {
        std::lock_guard lock(m_mutex);
        return m_progress;
    }
    // The label's states ("refreshing stock", "offers 5") and the bar's positions ("bar 42") in
    // the order they were written.
    QByteArrayList shown() const
    {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }

private:
    static QByteArray describe(const JobStatus &status)
    {
        switch (status.kind) {
        case JobStatus::Collecting:
            return "collecting";
        case JobStatus::RefreshingStock:
            return "refreshing stock";
        case JobStatus::OfferCount:
            break;
        }
        return "offers " + QByteArray::number(status.offers);
    }

    mutable std::mutex m_mutex;
    QList<JobStatus> m_statuses;  // guarded by m_mutex
    QList<JobMessage> m_messages; // guarded by m_mutex
    QList<long long> m_progress;  // guarded by m_mutex
    QByteArrayList m_shown;       // guarded by m_mutex
};
