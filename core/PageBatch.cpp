#include "core/PageBatch.h"

#include "core/CancelToken.h"
#include "core/PageFetcher.h"

// One after another for now; the callers already rely only on the contract above.
void fetchPagesSideBySide(const QList<QByteArray> &addresses, int maxInFlight, const CancelToken *cancel,
                          const std::function<void(qsizetype index, const QByteArray &page)> &onPage)
{
    Q_UNUSED(maxInFlight);
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const QByteArray page = fetchPageText(addresses.at(i), cancel);
        if (cancel && cancel->isCancelled())
            return;
        onPage(i, page);
    }
}
