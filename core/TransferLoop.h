#pragma once

#include "core/FetchResult.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class CancelToken;
class PageRequest;

// How many fetches have ended in this process, whatever their outcome; for progress displays.
quint64 fetchesEnded();

// Fetches side by side on the calling thread: one libcurl multi handle, at most `maxInFlight`
// transfers at once (each on a new connection of its own), the rest waiting in the order they
// were started. Nothing runs unless a call of the loop drives it; every delivery runs inside
// such a call, on the thread that owns the loop. Once `cancel` is set, the next step aborts
// every transfer, drops the waiting ones and delivers nothing more.
class TransferLoop
{
public:
    using Delivery = std::function<void(FetchResult &&result)>;
    static constexpr int DefaultMaxInFlight = 6;

    explicit TransferLoop(const CancelToken *cancel, int maxInFlight = DefaultMaxInFlight);
    ~TransferLoop();
    TransferLoop(const TransferLoop &) = delete;
    TransferLoop &operator=(const TransferLoop &) = delete;

    // Queues a fetch; `deliver` gets its result once it has ended. A delivery may start further
    // fetches but must not call the loop's other functions.
    void start(const QByteArray &address, Delivery deliver);
    // Fetches the address ahead of every waiting fetch and returns its result, driving the other
    // transfers meanwhile. Cancelled: an empty result with FetchError::Cancelled.
    FetchResult fetch(const QByteArray &address);
    // Drives the transfers until fewer than `count` fetches wait for a connection.
    void waitUntilWaitingBelow(qsizetype count);
    // Drives the transfers until every fetch has been delivered.
    void finish();

private:
    struct Waiting
    {
        QByteArray address;
        Delivery deliver;
    };
    struct Running
    {
        std::unique_ptr<PageRequest> request;
        Delivery deliver;
    };

    bool cancelled() const;
    bool idle() const { return m_waiting.empty() && m_running.empty(); }
    void step();
    void launchWaiting();
    void deliverEnded();
    void abortAll();

    const CancelToken *m_cancel;
    const int m_maxInFlight;
    void *m_multi; // CURLM, kept out of this header
    std::deque<Waiting> m_waiting;
    std::vector<Running> m_running;
};
