/*
 * Wraps a TransferLoop: each transfer's callback captures its own index, so onPage learns which
 * address a page answers whatever the arrival order.
 */
#include "core/PageBatch.h"

#include "core/PageFetcher.h"
#include "core/TransferLoop.h"

void fetchPagesSideBySide(const QList<QByteArray> &addresses, int maxInFlight, const CancelToken *cancel,
                          const std::function<void(qsizetype index, const QByteArray &page)> &onPage)
{
    TransferLoop loop(cancel, maxInFlight);
    for (qsizetype i = 0; i < addresses.size(); ++i)
        loop.start(addresses.at(i),
                   [i, &onPage](FetchResult &&result) { onPage(i, bytesToText(result.body)); });
    loop.finish();
}
