#include "core/TransferLoop.h"

#include "core/CancelToken.h"
#include "core/PageRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <optional>

namespace {

// How long one wait for network activity may last before the cancel token is looked at again.
constexpr int PollMs = 50;

// The fetches of every loop of the process that ended: refused, or finished whether delivered
// or not because the loop was cancelled meanwhile. Transfers a cancel aborts are not counted.
std::atomic<quint64> g_fetchesEnded{0};

} // namespace

quint64 fetchesEnded()
{
    return g_fetchesEnded.load(std::memory_order_relaxed);
}

TransferLoop::TransferLoop(const CancelToken *cancel, int maxInFlight)
    : m_cancel(cancel), m_maxInFlight(std::max(1, maxInFlight))
{
    PageRequest::initialiseClient();
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(m_maxInFlight));
}

TransferLoop::~TransferLoop()
{
    abortAll();
    curl_multi_cleanup(m_multi);
}

bool TransferLoop::cancelled() const
{
    return m_cancel && m_cancel->isCancelled();
}

void TransferLoop::start(const QByteArray &address, Delivery deliver)
{
    m_waiting.push_back({address, std::move(deliver)});
}

FetchResult TransferLoop::fetch(const QByteArray &address)
{
    std::optional<FetchResult> result;
    m_waiting.push_front({address, [&result](FetchResult &&arrived) { result = std::move(arrived); }});
    while (!result && !cancelled())
        step();
    if (cancelled()) {
        abortAll();
        return {{}, 0, FetchError::Cancelled};
    }
    return std::move(*result);
}

void TransferLoop::waitUntilWaitingBelow(qsizetype count)
{
    while (qsizetype(m_waiting.size()) >= std::max<qsizetype>(count, 1) && !cancelled())
        step();
    if (cancelled())
        abortAll();
}

void TransferLoop::finish()
{
    while (!idle() && !cancelled())
        step();
    if (cancelled())
        abortAll();
}

// One round: start what fits, let libcurl work, deliver what has ended, then wait for network
// activity (briefly, so that a cancel is seen soon).
void TransferLoop::step()
{
    launchWaiting();
    int stillRunning = 0;
    curl_multi_perform(m_multi, &stillRunning);
    deliverEnded();
    if (m_running.empty() || cancelled())
        return;
    // Transfers that ended in this round make room for waiting ones at once.
    if (!m_waiting.empty() && int(m_running.size()) < m_maxInFlight)
        return;
    curl_multi_poll(m_multi, nullptr, 0, PollMs, nullptr);
}

void TransferLoop::launchWaiting()
{
    while (!m_waiting.empty() && int(m_running.size()) < m_maxInFlight && !cancelled()) {
        Waiting next = std::move(m_waiting.front());
        m_waiting.pop_front();
        FetchResult refusal;
        std::unique_ptr<PageRequest> request = PageRequest::open(next.address, m_cancel, refusal);
        if (!request) {
            g_fetchesEnded.fetch_add(1, std::memory_order_relaxed);
            next.deliver(std::move(refusal));
            continue;
        }
        curl_multi_add_handle(m_multi, request->handle());
        m_running.push_back({std::move(request), std::move(next.deliver)});
    }
}

void TransferLoop::deliverEnded()
{
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL *handle = message->easy_handle;
        const CURLcode code = message->data.result;
        const auto ended = std::find_if(m_running.begin(), m_running.end(),
                                        [handle](const Running &r) { return r.request->handle() == handle; });
        if (ended == m_running.end())
            continue;
        curl_multi_remove_handle(m_multi, handle);
        if (!ended->request->transferEnded(code)) {
            curl_multi_add_handle(m_multi, ended->request->handle());
            continue;
        }
        Running done = std::move(*ended);
        m_running.erase(ended);
        g_fetchesEnded.fetch_add(1, std::memory_order_relaxed);
        if (cancelled())
            continue;
        done.deliver(done.request->takeResult());
    }
}

void TransferLoop::abortAll()
{
    m_waiting.clear();
    for (Running &running : m_running)
        curl_multi_remove_handle(m_multi, running.request->handle());
    m_running.clear();
}
