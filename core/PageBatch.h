#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

class CancelToken;

// Reads a batch of pages side by side, at most `maxInFlight` transfers at once, each in the
// exact request form of fetchPageText. `onPage` runs on the calling thread once per address,
// in the order the pages arrive, with the address's index and its page text (empty on any
// failure). Returns when every page has been delivered, or at once when `cancel` is set
// (running transfers are aborted and their pages not delivered).
void fetchPagesSideBySide(const QList<QByteArray> &addresses, int maxInFlight, const CancelToken *cancel,
                          const std::function<void(qsizetype index, const QByteArray &page)> &onPage);
