#include "maintain/StockRefreshJob.h"

#include "collect/ItemDetail.h"
#include "core/CancelToken.h"
#include "core/ItemTable.h"
#include "core/PageBatch.h"
#include "core/WindowPort.h"

#include <algorithm>
#include <vector>

namespace {
constexpr int PagesAtOnce = 6;
} // namespace

StockRefreshJob::StockRefreshJob(ItemTable &table, WindowPort &window, const CancelToken &cancel)
    : m_table(table), m_window(window), m_cancel(cancel)
{
}

bool StockRefreshJob::run()
{
    const int rowCount = m_table.rowCount();
    if (rowCount < 2) {
        m_window.showClosingMessage({.kind = JobMessage::NothingToRefresh});
        return true;
    }
    // The bar counts the pages read, never full while the label says the job works.
    m_window.setProgress(0);
    m_window.setStatus({JobStatus::RefreshingStock});
    // Each row's identity and address are read together: a row deleted between two separate
    // reads would pair one row's address with the next row's identity.
    QList<QByteArray> addresses;
    std::vector<quint64> rowIds;
    m_table.visitRows([&](quint64 rowId, const ItemTable::Cells &cells) {
        addresses.append(cells[Column::ItemUrl]);
        rowIds.push_back(rowId);
    });
    // Each count goes to its own row, wherever that row stands when its page arrives; a
    // transfer cut short by the cancel delivers nothing and so wipes no count.
    qsizetype pagesRead = 0;
    long long shown = 0;
    fetchPagesSideBySide(addresses, PagesAtOnce, &m_cancel, [&](qsizetype index, const QByteArray &page) {
        m_table.setCellOfRow(rowIds[size_t(index)], int(index) + 1, Column::Stock, extractStock(page));
        const long long position = std::min<long long>(99, ++pagesRead * 100 / addresses.size());
        if (position != shown)
            m_window.setProgress(shown = position);
    });
    if (m_cancel.isCancelled())
        return false;
    m_window.setStatus({JobStatus::OfferCount, m_table.rowCount() - 1});
    m_window.setProgress(100);
    m_window.showClosingMessage({.kind = JobMessage::StockRefreshed});
    return true;
}
