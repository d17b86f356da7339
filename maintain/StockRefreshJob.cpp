#include "maintain/StockRefreshJob.h"

#include "collect/ItemDetail.h"
#include "core/CancelToken.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "core/PageBatch.h"
#include "core/Text.h"
#include "core/WindowPort.h"

#include <vector>

namespace {
constexpr int StockColumn = 5;
constexpr int AddressColumn = 7;
constexpr int PagesAtOnce = 6;
} // namespace

StockRefreshJob::StockRefreshJob(ItemTable &table, WindowPort &window, const CancelToken &cancel)
    : m_table(table), m_window(window), m_cancel(cancel)
{
}

void StockRefreshJob::run()
{
    const int rowCount = m_table.rowCount();
    if (rowCount < 2) {
        m_window.showClosingMessage(GBK("亲，还没有数据呢，不用刷新库存了！"));
        return;
    }
    m_window.setStatusLabel(GBK("库存数据更新中..."));
    QList<QByteArray> addresses;
    std::vector<quint64> rowIds;
    for (int row = 1; row < rowCount; ++row) {
        const auto address = m_table.getCell(row, AddressColumn);
        // Absent means the table has shrunk below this row number meanwhile; every
        // higher number lies beyond its end as well.
        if (!address)
            break;
        addresses.append(*address);
        rowIds.push_back(m_table.rowId(row));
    }
    // Each count goes to its own row, wherever that row stands when its page arrives; a
    // transfer cut short by the cancel delivers nothing and so wipes no count.
    fetchPagesSideBySide(addresses, PagesAtOnce, &m_cancel, [&](qsizetype index, const QByteArray &page) {
        m_table.setCellOfRow(rowIds[size_t(index)], int(index) + 1, StockColumn, extractStock(page));
    });
    if (m_cancel.isCancelled())
        return;
    m_window.setStatusLabel(GBK("秒杀商品数：") + numberToText(m_table.rowCount() - 1));
    m_window.showClosingMessage(GBK("库存更新完毕！"));
}
