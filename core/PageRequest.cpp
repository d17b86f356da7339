#include "core/PageRequest.h"

#include "core/CancelToken.h"
#include "core/ProxyChoice.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

constexpr const char *UserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr qsizetype MaxHostBytes = 256;
constexpr qsizetype MaxObjectBytes = 2048;
constexpr qsizetype MaxCredentialBytes = 128;

// The part as the handle holds it; null when the address has none.
std::optional<QByteArray> part(CURLU *url, CURLUPart which)
{
    char *value = nullptr;
    if (curl_url_get(url, which, &value, 0) != CURLUE_OK || !value)
        return std::nullopt;
    QByteArray text(value);
    curl_free(value);
    return text;
}

qsizetype partLength(CURLU *url, CURLUPart which)
{
    const auto value = part(url, which);
    return value ? value->size() : 0;
}

// The path and query as the address writes them: the handle keeps both as given, and an
// empty query, unlike a missing one, keeps its question mark.
QByteArray objectOf(CURLU *url)
{
    const auto query = part(url, CURLUPART_QUERY);
    return part(url, CURLUPART_PATH).value_or("/") + (query ? '?' + *query : QByteArray());
}

// libcurl percent-encodes blanks and bytes above 0x7F in the path and query it sends; such
// an object has to be given to it as the literal request target.
bool needsLiteralTarget(const QByteArray &object)
{
    return std::any_of(object.begin(), object.end(), [](char c) { return c == ' ' || (c & 0x80) != 0; });
}

bool isWebScheme(const QByteArray &scheme)
{
    return scheme.compare("http", Qt::CaseInsensitive) == 0 ||
           scheme.compare("https", Qt::CaseInsensitive) == 0;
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

} // namespace

void PageRequest::initialiseClient()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

PageRequest::PageRequest(const FetchLimits &limits, const CancelToken *cancel)
    : m_limits(limits), m_cancel(cancel)
{
}

PageRequest::~PageRequest()
{
    curl_easy_cleanup(m_easy);
    curl_url_cleanup(m_url);
}

std::unique_ptr<PageRequest> PageRequest::open(const QByteArray &address, const CancelToken *cancel,
                                               FetchResult &refusal)
{
    refusal = {{}, 0, FetchError::InvalidAddress};
    if (cancel && cancel->isCancelled()) {
        refusal.error = FetchError::Cancelled;
        return nullptr;
    }
    const qsizetype hash = address.indexOf('#');
    const QByteArray target = hash < 0 ? address : address.left(hash);
    if (target.isEmpty() || target.contains('\0'))
        return nullptr;
    initialiseClient();
    // Dot segments stay and blanks are accepted, so the address is taken as it stands.
    std::unique_ptr<PageRequest> request(new PageRequest(fetchLimits(), cancel));
    request->m_url = curl_url();
    if (!request->m_url || curl_url_set(request->m_url, CURLUPART_URL, target.constData(),
                                        CURLU_PATH_AS_IS | CURLU_ALLOW_SPACE) != CURLUE_OK)
        return nullptr;
    CURLU *url = request->m_url;
    const QByteArray object = objectOf(url);
    if (!isWebScheme(part(url, CURLUPART_SCHEME).value_or(QByteArray())) ||
        partLength(url, CURLUPART_HOST) >= MaxHostBytes || object.size() >= MaxObjectBytes ||
        partLength(url, CURLUPART_USER) >= MaxCredentialBytes ||
        partLength(url, CURLUPART_PASSWORD) >= MaxCredentialBytes)
        return nullptr;
    if (!request->newHandle()) {
        refusal.error = FetchError::Other;
        return nullptr;
    }
    curl_easy_setopt(request->m_easy, CURLOPT_CURLU, url);
    if (needsLiteralTarget(object)) {
        request->setLiteralTarget(url, object);
    } else {
        curl_easy_setopt(request->m_easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(request->m_easy, CURLOPT_MAXREDIRS, request->m_limits.maxRedirects);
    }
    return request;
}

// libcurl would send the literal target again after a redirect, so it follows none on this
// first request. Through an HTTP proxy a plain http request names its whole address; the
// proxy is chosen here, from the environment as libcurl would choose it, and handed to libcurl
// so that the target's form and the proxy's use cannot disagree.
void PageRequest::setLiteralTarget(CURLU *url, const QByteArray &object)
{
    m_literal = true;
    const QByteArray scheme = part(url, CURLUPART_SCHEME).value_or(QByteArray()).toLower();
    const QByteArray host = part(url, CURLUPART_HOST).value_or(QByteArray());
    const QByteArray proxy = environmentProxyFor(scheme, host);
    QByteArray target = object;
    if (!proxy.isEmpty() && isHttpProxy(proxy) && scheme == "http") {
        const auto port = part(url, CURLUPART_PORT);
        target = scheme + "://" + host + (port ? ':' + *port : QByteArray()) + object;
    }
    // libcurl keeps copies of the texts.
    curl_easy_setopt(m_easy, CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(m_easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(m_easy, CURLOPT_REQUEST_TARGET, target.constData());
}

// A handle with the request form and the limits every fetch uses; the caller adds the address.
bool PageRequest::newHandle()
{
    m_easy = curl_easy_init();
    if (!m_easy)
        return false;
    CURL *h = m_easy;
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(h, CURLOPT_USERAGENT, UserAgent);
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, m_limits.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, m_limits.lowSpeedBytes);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, m_limits.stallSeconds);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, m_limits.totalSeconds);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, checkCancel);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_PRIVATE, this);
    return true;
}

size_t PageRequest::appendBody(char *data, size_t size, size_t count, void *request)
{
    QByteArray &body = static_cast<PageRequest *>(request)->m_result.body;
    const qsizetype bytes = qsizetype(size * count);
    const qsizetype room = static_cast<PageRequest *>(request)->m_limits.maxBodyBytes - body.size();
    if (bytes > room) {
        body.append(data, room);
        return 0; // ends the transfer: the body is kept up to the bound
    }
    body.append(data, bytes);
    return size * count;
}

int PageRequest::checkCancel(void *request, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const CancelToken *cancel = static_cast<PageRequest *>(request)->m_cancel;
    return cancel && cancel->isCancelled() ? 1 : 0;
}

void PageRequest::complete(CURLcode code)
{
    m_result.status = responseStatus(m_easy);
    m_result.error = errorOf(m_easy, code);
}

bool PageRequest::transferEnded(CURLcode code)
{
    char *location = nullptr;
    if (!m_literal || code != CURLE_OK ||
        curl_easy_getinfo(m_easy, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location) {
        complete(code);
        return true;
    }
    if (m_limits.maxRedirects < 1) {
        m_result = {{}, responseStatus(m_easy), FetchError::BadRedirect};
        return true;
    }
    const QByteArray next(location);
    curl_easy_cleanup(m_easy);
    m_easy = nullptr;
    m_literal = false;
    m_result.body.clear();
    if (!newHandle()) {
        m_result.error = FetchError::Other;
        return true;
    }
    curl_easy_setopt(m_easy, CURLOPT_URL, next.constData());
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(m_easy, CURLOPT_MAXREDIRS, m_limits.maxRedirects - 1);
    return false;
}
