#include "core/PageFetcher.h"

#include "core/CancelToken.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

constexpr const char *UserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr qsizetype MaxHostBytes = 256;
constexpr qsizetype MaxObjectBytes = 2048;
constexpr qsizetype MaxCredentialBytes = 128;

std::mutex g_limitsMutex;
FetchLimits g_limits; // guarded by g_limitsMutex

void initialiseClientOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlDeleter
{
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
};
struct EasyDeleter
{
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

qsizetype partLength(CURLU *url, CURLUPart part)
{
    char *value = nullptr;
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK || !value)
        return 0;
    const qsizetype length = qsizetype(std::strlen(value));
    curl_free(value);
    return length;
}

bool isWebScheme(CURLU *url)
{
    char *scheme = nullptr;
    if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || !scheme)
        return false;
    const bool web = strcasecmp(scheme, "http") == 0 || strcasecmp(scheme, "https") == 0;
    curl_free(scheme);
    return web;
}

// Splits the address and applies the size rules; null when it may not be fetched.
UrlHandle parseAddress(const QByteArray &address)
{
    UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.constData(), 0) != CURLUE_OK)
        return nullptr;
    if (!isWebScheme(url.get()))
        return nullptr;
    const qsizetype query = partLength(url.get(), CURLUPART_QUERY);
    const qsizetype object = partLength(url.get(), CURLUPART_PATH) + (query > 0 ? query + 1 : 0);
    if (partLength(url.get(), CURLUPART_HOST) >= MaxHostBytes || object >= MaxObjectBytes ||
        partLength(url.get(), CURLUPART_USER) >= MaxCredentialBytes ||
        partLength(url.get(), CURLUPART_PASSWORD) >= MaxCredentialBytes)
        return nullptr;
    return url;
}

struct Transfer
{
    QByteArray body;
    qsizetype maxBytes;
    const CancelToken *cancel;
};

size_t appendBody(char *data, size_t size, size_t count, void *userData)
{
    auto *transfer = static_cast<Transfer *>(userData);
    const qsizetype bytes = qsizetype(size * count);
    const qsizetype room = transfer->maxBytes - transfer->body.size();
    if (bytes > room) {
        transfer->body.append(data, room);
        return 0; // ends the transfer: the body is kept up to the bound
    }
    transfer->body.append(data, bytes);
    return size * count;
}

int checkCancel(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *transfer = static_cast<Transfer *>(userData);
    return transfer->cancel && transfer->cancel->isCancelled() ? 1 : 0;
}

} // namespace

void setFetchLimits(const FetchLimits &limits)
{
    std::lock_guard lock(g_limitsMutex);
    g_limits = limits;
}

FetchLimits fetchLimits()
{
    std::lock_guard lock(g_limitsMutex);
    return g_limits;
}

QByteArray fetchBytes(const QByteArray &address, const CancelToken *cancel)
{
    if (address.isEmpty() || (cancel && cancel->isCancelled()))
        return {};
    const qsizetype hash = address.indexOf('#');
    const QByteArray target = hash < 0 ? address : address.left(hash);
    if (target.contains('\0'))
        return {};

    initialiseClientOnce();
    UrlHandle url = parseAddress(target);
    if (!url)
        return {};
    EasyHandle easy(curl_easy_init());
    if (!easy)
        return {};

    const FetchLimits limits = fetchLimits();
    Transfer transfer{{}, limits.maxBodyBytes, cancel};
    CURL *h = easy.get();
    curl_easy_setopt(h, CURLOPT_CURLU, url.get());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(h, CURLOPT_USERAGENT, UserAgent);
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, limits.totalSeconds);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, checkCancel);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_perform(h);
    return transfer.body;
}

QByteArray fetchPageText(const QByteArray &address, const CancelToken *cancel)
{
    return bytesToText(fetchBytes(address, cancel));
}

QByteArray bytesToText(const QByteArray &bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}
