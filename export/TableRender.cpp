#include "export/TableRender.h"

#include "core/CancelToken.h"
#include "core/ItemTable.h"

#include <chrono>
#include <utility>

namespace {

// A slice ends once it has rendered this much, or taken this long, under the table's lock.
constexpr qsizetype SliceBytes = 256 * 1024;
constexpr std::chrono::microseconds SliceTime{2000};
constexpr qsizetype ChunkBytes = 1024 * 1024;
// A table that keeps moving under the slices is at last read in one step.
constexpr int SlicedAttempts = 5;

class Renderer
{
public:
    Renderer(const ItemTable &table, const ExportLayout &layout, const CancelToken &cancel)
        : m_table(table), m_layout(layout), m_cancel(cancel)
    {
    }

    // False when rows moved under the slices and the result is to be thrown away.
    bool render(RenderedTable &result, bool sliced)
    {
        result = {};
        m_chunk = m_layout.head;
        const int end = m_table.rowCount();
        int next = 0;
        quint64 join = 0;
        while (next < end) {
            if (m_cancel.isCancelled()) {
                result.cancelled = true;
                return true;
            }
            const int first = next;
            const qsizetype sliceStart = m_chunk.size();
            const auto sliceEnd = std::chrono::steady_clock::now() + SliceTime;
            join = m_table.readSlice(join, first, [&](int row, const ItemTable::Cells &cells) {
                if (row >= m_layout.firstRow)
                    m_layout.appendRow(m_chunk, size_t(row), cells);
                next = row + 1;
                return next < end && (!sliced || (m_chunk.size() - sliceStart < SliceBytes &&
                                                  std::chrono::steady_clock::now() < sliceEnd));
            });
            if (join == 0)
                return false;
            if (next == first) // the table ends before the rows counted at the start
                break;
            if (m_chunk.size() >= ChunkBytes)
                closeChunk(result);
        }
        result.dataRows = next - 1;
        m_chunk.append(m_layout.closing);
        closeChunk(result);
        return true;
    }

private:
    void closeChunk(RenderedTable &result)
    {
        // A chunk keeps only what it holds: the room it grew into would add up to a second file.
        m_chunk.squeeze();
        result.chunks.append(std::exchange(m_chunk, {}));
    }

    const ItemTable &m_table;
    const ExportLayout &m_layout;
    const CancelToken &m_cancel;
    QByteArray m_chunk;
};

} // namespace

RenderedTable renderTable(const ItemTable &table, ExportFormat format, const CancelToken &cancel)
{
    Renderer renderer(table, exportLayout(format), cancel);
    RenderedTable result;
    for (int attempt = 1; !renderer.render(result, attempt <= SlicedAttempts); ++attempt) {
    }
    return result;
}
