#pragma once

#include "core/FetchResult.h"

#include <curl/curl.h>

#include <memory>

class CancelToken;

// One fetch in the request form of fetchWithStatus, as the easy handles a multi handle drives:
// one, or two when an address sent literally is redirected (the redirect goes on as an
// ordinary fetch of the address it names).
class PageRequest
{
public:
    // Null, with `refusal` set, when the address may not be fetched.
    static std::unique_ptr<PageRequest> open(const QByteArray &address, const CancelToken *cancel,
                                             FetchResult &refusal);
    // libcurl's process-wide start; open() makes it too, but a multi handle needs it first.
    static void initialiseClient();
    ~PageRequest();
    PageRequest(const PageRequest &) = delete;
    PageRequest &operator=(const PageRequest &) = delete;

    CURL *handle() const { return m_easy; }
    // The current handle's transfer has ended (the handle is out of its multi handle). True
    // when the fetch is complete; false when handle() now holds its next transfer.
    bool transferEnded(CURLcode code);
    FetchResult takeResult() { return std::move(m_result); }

    // libcurl calls these with the request as their user data.
    static size_t appendBody(char *data, size_t size, size_t count, void *request);
    static int checkCancel(void *request, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

private:
    PageRequest(const FetchLimits &limits, const CancelToken *cancel);
    bool newHandle();
    void setLiteralTarget(CURLU *url, const QByteArray &object);
    void complete(CURLcode code);

    FetchLimits m_limits;
    const CancelToken *m_cancel;
    CURL *m_easy = nullptr;
    CURLU *m_url = nullptr;
    bool m_literal = false;
    FetchResult m_result;
};
