#include "maintain/StockRefreshJob.h"

#include "collect/ItemDetail.h"
#include "core/CancelToken.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "core/PageFetcher.h"
#include "core/Text.h"
#include "core/WindowPort.h"

namespace {
constexpr int StockColumn = 5;
constexpr int AddressColumn = 7;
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
    for (int row = 1; row < rowCount; ++row) {
        if (m_cancel.isCancelled())
            return;
        const auto address = m_table.getCell(row, AddressColumn);
        // Absent means the table has shrunk below this row number meanwhile; every
        // higher number lies beyond its end as well.
        if (!address)
            break;
        const QByteArray stock = extractStock(fetchPageText(*address, &m_cancel));
        // A transfer cut short by the cancel must not wipe the count the row holds.
        if (m_cancel.isCancelled())
            return;
        m_table.setCell(row, StockColumn, stock);
    }
    m_window.setStatusLabel(GBK("秒杀商品数：") + numberToText(m_table.rowCount() - 1));
    m_window.showClosingMessage(GBK("库存更新完毕！"));
}
