#include "core/PageFetcher.h"

#include "core/CancelToken.h"

#include <QScopeGuard>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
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
std::atomic<quint64> g_fetchesEnded{0};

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

// The path and query as the address writes them, "/" in front when the path is empty. The
// address has already split as a web address, so the part behind "scheme:" and its slashes
// is the authority up to the first slash or question mark.
QByteArray rawObject(const QByteArray &address)
{
    qsizetype at = address.indexOf(':') + 1;
    while (at < address.size() && address[at] == '/')
        ++at;
    while (at < address.size() && address[at] != '/' && address[at] != '?')
        ++at;
    const QByteArray object = address.mid(at);
    return object.startsWith('/') ? object : '/' + object;
}

// libcurl percent-encodes blanks and bytes above 0x7F in the path and query it sends; such
// an object has to be given to it as the literal request target.
bool needsLiteralTarget(const QByteArray &object)
{
    return std::any_of(object.begin(), object.end(), [](char c) { return c == ' ' || (c & 0x80) != 0; });
}

struct ParsedAddress
{
    UrlHandle url;
    QByteArray object;
};

// Splits the address and applies the size rules; no url when it may not be fetched. Dot
// segments stay and blanks are accepted, so the address is taken as it stands.
ParsedAddress parseAddress(const QByteArray &address)
{
    UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.constData(),
                             CURLU_PATH_AS_IS | CURLU_ALLOW_SPACE) != CURLUE_OK)
        return {};
    if (!isWebScheme(url.get()))
        return {};
    QByteArray object = rawObject(address);
    if (partLength(url.get(), CURLUPART_HOST) >= MaxHostBytes || object.size() >= MaxObjectBytes ||
        partLength(url.get(), CURLUPART_USER) >= MaxCredentialBytes ||
        partLength(url.get(), CURLUPART_PASSWORD) >= MaxCredentialBytes)
        return {};
    return {std::move(url), std::move(object)};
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

// A handle with the request form and the limits every fetch uses; the caller adds the address.
EasyHandle newTransfer(const FetchLimits &limits, Transfer &transfer)
{
    EasyHandle easy(curl_easy_init());
    if (!easy)
        return easy;
    CURL *h = easy.get();
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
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
    return easy;
}

long responseStatus(CURL *h)
{
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

FetchError errorOf(CURL *h, CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return FetchError::None;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return FetchError::HostNotFound;
    case CURLE_COULDNT_CONNECT: {
        long osError = 0;
        curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osError);
        return osError == ECONNREFUSED ? FetchError::ConnectionRefused : FetchError::CouldNotConnect;
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return FetchError::SecureConnection;
    case CURLE_OPERATION_TIMEDOUT:
        return FetchError::TimedOut;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return FetchError::BadRedirect;
    case CURLE_ABORTED_BY_CALLBACK:
        return FetchError::Cancelled;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WRITE_ERROR:
        return FetchError::Interrupted;
    default:
        return FetchError::Other;
    }
}

FetchResult finish(CURL *h, CURLcode code, Transfer &transfer)
{
    return {std::move(transfer.body), responseStatus(h), errorOf(h, code)};
}

void setAddress(CURL *h, CURLU *url)
{
    curl_easy_setopt(h, CURLOPT_CURLU, url);
}

void setAddress(CURL *h, const char *url)
{
    curl_easy_setopt(h, CURLOPT_URL, url);
}

// One transfer that follows up to `redirects` redirects itself.
template <typename Address>
FetchResult fetchFollowing(Address address, long redirects, const FetchLimits &limits, Transfer &transfer)
{
    EasyHandle easy = newTransfer(limits, transfer);
    if (!easy)
        return {{}, 0, FetchError::Other};
    setAddress(easy.get(), address);
    curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_MAXREDIRS, redirects);
    return finish(easy.get(), curl_easy_perform(easy.get()), transfer);
}

// libcurl would send the literal target again after a redirect, so it follows none on this
// first request; a redirect goes on as an ordinary fetch of the address it names.
FetchResult fetchLiteralTarget(const ParsedAddress &parsed, const FetchLimits &limits, Transfer &transfer)
{
    EasyHandle first = newTransfer(limits, transfer);
    if (!first)
        return {{}, 0, FetchError::Other};
    setAddress(first.get(), parsed.url.get());
    curl_easy_setopt(first.get(), CURLOPT_REQUEST_TARGET, parsed.object.constData());
    const CURLcode code = curl_easy_perform(first.get());
    char *location = nullptr;
    if (code != CURLE_OK || curl_easy_getinfo(first.get(), CURLINFO_REDIRECT_URL, &location) != CURLE_OK ||
        !location)
        return finish(first.get(), code, transfer);
    if (limits.maxRedirects < 1)
        return {{}, responseStatus(first.get()), FetchError::BadRedirect};
    const QByteArray next(location);
    transfer.body.clear();
    return fetchFollowing(next.constData(), limits.maxRedirects - 1, limits, transfer);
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

quint64 fetchesEnded()
{
    return g_fetchesEnded.load(std::memory_order_relaxed);
}

FetchResult fetchWithStatus(const QByteArray &address, const CancelToken *cancel)
{
    const auto countEnd = qScopeGuard([] { g_fetchesEnded.fetch_add(1, std::memory_order_relaxed); });
    if (cancel && cancel->isCancelled())
        return {{}, 0, FetchError::Cancelled};
    const qsizetype hash = address.indexOf('#');
    const QByteArray target = hash < 0 ? address : address.left(hash);
    if (target.isEmpty() || target.contains('\0'))
        return {{}, 0, FetchError::InvalidAddress};

    initialiseClientOnce();
    const ParsedAddress parsed = parseAddress(target);
    if (!parsed.url)
        return {{}, 0, FetchError::InvalidAddress};
    const FetchLimits limits = fetchLimits();
    Transfer transfer{{}, limits.maxBodyBytes, cancel};
    if (needsLiteralTarget(parsed.object))
        return fetchLiteralTarget(parsed, limits, transfer);
    return fetchFollowing(parsed.url.get(), limits.maxRedirects, limits, transfer);
}

QByteArray fetchBytes(const QByteArray &address, const CancelToken *cancel)
{
    return fetchWithStatus(address, cancel).body;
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
