#pragma once

#include <QByteArray>

class CancelToken;

// Bounds a fetch against servers that stall or send without end.
struct FetchLimits
{
    long connectTimeoutMs = 15000;
    long stallSeconds = 30;  // less than one byte a second for this long ends the transfer
    long totalSeconds = 180; // no fetch takes longer than this
    qsizetype maxBodyBytes = 32 * 1024 * 1024;
    long maxRedirects = 10;
};

// Process-wide; tests shorten the limits.
void setFetchLimits(const FetchLimits &limits);
FetchLimits fetchLimits();

// The body of an HTTP GET of the address, whatever the status; empty on any failure,
// or the bytes received before a transfer broke off. `cancel` aborts a running transfer.
QByteArray fetchBytes(const QByteArray &address, const CancelToken *cancel = nullptr);
QByteArray fetchPageText(const QByteArray &address, const CancelToken *cancel = nullptr);
// The bytes before the first zero byte.
QByteArray bytesToText(const QByteArray &bytes);
