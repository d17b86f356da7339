#pragma once

#include <QByteArray>

// What a fetch gives and the bounds it keeps, shared by every way of fetching.

// Bounds a fetch against servers that stall or send without end.
struct FetchLimits
{
    long connectTimeoutMs = 15000;
    long lowSpeedBytes = 1024; // a transfer slower than this many bytes a second ...
    long stallSeconds = 30;    // ... for this long is given up
    long totalSeconds = 180;   // no fetch takes longer than this
    qsizetype maxBodyBytes = 32 * 1024 * 1024;
    long maxRedirects = 10;
};

// Process-wide; tests shorten the limits.
void setFetchLimits(const FetchLimits &limits);
FetchLimits fetchLimits();

// Why a fetch gave no page, or only part of one.
enum class FetchError {
    None,
    InvalidAddress,    // not an http or https address, or one the size rules refuse
    HostNotFound,      // the host name does not resolve
    ConnectionRefused, // nothing listens on the port
    CouldNotConnect,   // the host cannot be reached
    SecureConnection,  // the TLS handshake or the certificate check failed
    TimedOut,          // no connection in time, a stalled transfer, or the total time limit
    Interrupted,       // the transfer broke off, or the body reached its size bound
    BadRedirect,       // too many redirects, or one to another scheme
    Cancelled,
    Other,
};

struct FetchResult
{
    QByteArray body; // what fetchBytes returns
    long status = 0; // the last response's HTTP status; 0 when none came
    FetchError error = FetchError::None;
};
