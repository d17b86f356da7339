#pragma once

#include <QByteArray>

// The proxy libcurl takes from the environment for a host: <scheme>_proxy (only the lower-case
// http_proxy for http, either case for others), else all_proxy/ALL_PROXY; none when no_proxy
// (or NO_PROXY) names the host. Empty when no proxy applies.
QByteArray environmentProxyFor(const QByteArray &scheme, const QByteArray &host);

// True when `noProxy` exempts `host` the way libcurl reads the list: "*" exempts every host;
// names match the host or a domain it lies in, IPv4 addresses match exactly or by a
// CIDR prefix; entries are separated by commas and blanks.
bool noProxyExempts(const QByteArray &noProxy, const QByteArray &host);

// True for a proxy that takes requests as HTTP (no scheme, http or https), as opposed to SOCKS.
bool isHttpProxy(const QByteArray &proxy);
