/*
 * Picks a host's proxy from environment variables and reads no_proxy lists. environmentProxyFor
 * first asks noProxyExempts whether the host is exempt, then tries the scheme's own variable
 * before all_proxy. noProxyExempts strips IPv6 brackets and a name's trailing dot, then tests each
 * entry by CIDR prefix, exact IPv6 text or domain suffix.
 */
#include "core/ProxyChoice.h"

#include <QByteArrayList>

#include <arpa/inet.h>

namespace {

QByteArray environment(const char *name)
{
    return qgetenv(name);
}

bool hasEnvironment(const char *name)
{
    return qEnvironmentVariableIsSet(name);
}

// The first of the two names that is set, the lower-case one first.
QByteArray eitherCase(const QByteArray &lower)
{
    // A set but empty lower-case variable still wins over the upper-case one.
    return hasEnvironment(lower.constData()) ? environment(lower.constData())
                                             : environment(lower.toUpper().constData());
}

bool parseIpv4(const QByteArray &text, quint32 &address)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, text.constData(), &parsed) != 1)
        return false;
    // Host byte order, so the masks below work on plain numbers.
    address = ntohl(parsed.s_addr);
    return true;
}

bool ipv4EntryMatches(quint32 host, const QByteArray &entry)
{
    const qsizetype slash = entry.indexOf('/');
    quint32 network = 0;
    if (!parseIpv4(slash < 0 ? entry : entry.left(slash), network))
        return false;
    int bits = 32;
    if (slash >= 0) {
        bool ok = false;
        bits = entry.mid(slash + 1).toInt(&ok);
        if (!ok || bits < 0 || bits > 32)
            return false;
    }
    // Zero bits is handled apart because shifting a 32-bit value by 32 is undefined; /0 matches
    // every address.
    const quint32 mask = bits == 0 ? 0 : ~quint32(0) << (32 - bits);
    return (host & mask) == (network & mask);
}

bool nameEntryMatches(const QByteArray &host, QByteArray entry)
{
    if (entry.startsWith('.'))
        entry.remove(0, 1);
    if (entry.endsWith('.'))
        entry.chop(1);
    // An entry that is empty once its dots are trimmed matches nothing.
    if (entry.isEmpty() || entry.size() > host.size())
        return false;
    if (host.right(entry.size()).compare(entry, Qt::CaseInsensitive) != 0)
        return false;
    return entry.size() == host.size() || host.at(host.size() - entry.size() - 1) == '.';
}

} // namespace

bool noProxyExempts(const QByteArray &noProxy, const QByteArray &host)
{
    if (noProxy.isEmpty())
        return false;
    if (noProxy == "*")
        return true;
    QByteArray name = host;
    if (name.startsWith('[') && name.endsWith(']'))
        name = name.mid(1, name.size() - 2);
    quint32 ipv4 = 0;
    const bool isIpv4 = parseIpv4(name, ipv4);
    const bool isIpv6 = !isIpv4 && name.contains(':');
    // Only a name loses its trailing dot, never an address.
    if (!isIpv4 && !isIpv6 && name.endsWith('.'))
        name.chop(1);
    QByteArray separated = noProxy;
    // Blanks become commas; the empty entries that runs of separators leave are skipped.
    separated.replace(' ', ',');
    for (const QByteArray &entry : separated.split(',')) {
        if (entry.isEmpty())
            continue;
        // IPv6 entries match only as the exact same text, with no prefixes.
        if (isIpv4   ? ipv4EntryMatches(ipv4, entry)
            : isIpv6 ? entry.compare(name, Qt::CaseInsensitive) == 0
                     : nameEntryMatches(name, entry))
            return true;
    }
    return false;
}

QByteArray environmentProxyFor(const QByteArray &scheme, const QByteArray &host)
{
    if (noProxyExempts(eitherCase("no_proxy"), host))
        return {};
    const QByteArray own = scheme.toLower() + "_proxy";
    // Only the lower-case http_proxy: the upper-case one can be set by a CGI request's Proxy header.
    if (hasEnvironment(own.constData()))
        return environment(own.constData());
    // Other schemes also take the upper-case variable.
    if (own != "http_proxy" && hasEnvironment(own.toUpper().constData()))
        return environment(own.toUpper().constData());
    // May be empty, meaning no proxy.
    return eitherCase("all_proxy");
}

bool isHttpProxy(const QByteArray &proxy)
{
    const qsizetype separator = proxy.indexOf("://");
    if (separator < 0)
        return true;
    const QByteArray scheme = proxy.left(separator).toLower();
    return scheme == "http" || scheme == "https";
}
