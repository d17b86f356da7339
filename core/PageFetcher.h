#pragma once

#include "core/FetchResult.h"

#include <QByteArray>

class CancelToken;

// The path and query go out exactly as the address holds them (after dropping the fragment):
// no dot segment is removed, nothing is percent-encoded or decoded.
FetchResult fetchWithStatus(const QByteArray &address, const CancelToken *cancel = nullptr);

// The body of an HTTP GET of the address, whatever the status; empty on any failure,
// or the bytes received before a transfer broke off. `cancel` aborts a running transfer.
// Each call makes its own connection; TransferLoop fetches several side by side.
QByteArray fetchBytes(const QByteArray &address, const CancelToken *cancel = nullptr);
QByteArray fetchPageText(const QByteArray &address, const CancelToken *cancel = nullptr);
// The bytes before the first zero byte.
QByteArray bytesToText(const QByteArray &bytes);
