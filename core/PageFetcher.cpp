/*
 * Single fetches run as a TransferLoop of width one; the body and text forms drop status and
 * error.
 */
#include "core/PageFetcher.h"

#include "core/TransferLoop.h"

FetchResult fetchWithStatus(const QByteArray &address, const CancelToken *cancel)
{
    return TransferLoop(cancel, 1).fetch(address);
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
    // Without a zero byte the bytes come back whole; "ab\0cd" gives "ab".
    return zero < 0 ? bytes : bytes.left(zero);
}
