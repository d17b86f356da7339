#include "maintain/ZeroStockFilterJob.h"

#include "core/ItemTable.h"
#include "core/Text.h"
#include "core/WindowPort.h"

#include <cmath>

namespace {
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
        m_window.showClosingMessage({.kind = JobMessage::NothingToFilter});
        return;
    }
    // One step for the whole table: the window then takes in the deletions at once rather
    // than one row at a time.
    m_table.deleteRowsWhere(
        Column::Stock, [](const QByteArray &stock) { return std::fabs(toNumber(stock)) <= ZeroTolerance; });
    m_window.setStatus({JobStatus::OfferCount, m_table.rowCount() - 1});
}
