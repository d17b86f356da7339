#include "maintain/ZeroStockFilterJob.h"

#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "core/Text.h"
#include "core/WindowPort.h"

#include <cmath>

namespace {
constexpr int StockColumn = 5;
constexpr double ZeroTolerance = 1e-7;
} // namespace

ZeroStockFilterJob::ZeroStockFilterJob(ItemTable &table, WindowPort &window)
    : m_table(table), m_window(window)
{
}

void ZeroStockFilterJob::run()
{
    const int rowCount = m_table.rowCount();
    if (rowCount < 2) {
        m_window.showClosingMessage(GBK("亲，还没有数据呢，不用过滤了！"));
        return;
    }
    // Bottom up, so that a deletion never moves a row still to be visited.
    for (int row = rowCount - 1; row >= 1; --row) {
        // A row gone meanwhile counts as zero stock; deleting it again does nothing.
        const double stock = toNumber(m_table.getCell(row, StockColumn).value_or(QByteArray()));
        if (std::fabs(stock) <= ZeroTolerance)
            m_table.deleteRow(row);
    }
    m_window.setStatusLabel(GBK("秒杀商品数：") + numberToText(m_table.rowCount() - 1));
}
