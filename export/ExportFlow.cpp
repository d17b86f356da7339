#include "export/ExportFlow.h"

#include "core/ItemTable.h"
#include "export/ExportUi.h"
#include "export/TableRender.h"
#include "files/AtomicFile.h"

#include <algorithm>

ExportFlow::ExportFlow(const ItemTable &table, ExportUi &ui) : m_table(table), m_ui(ui) {}

void ExportFlow::run(const std::vector<ExportFormat> &fileTypes)
{
    if (m_table.rowCount() <= 1) {
        m_ui.showOutcome(ExportUi::Outcome::NoData);
        return;
    }
    const auto choice = m_ui.askSavePath(fileTypes);
    if (!choice)
        return;
    const ExportFormat format =
        fileTypes.at(size_t(std::clamp(choice->fileType, 0, int(fileTypes.size()) - 1)));
    m_worker.enqueue(
        [this, path = choice->path, format](const CancelToken &cancel) { write(path, format, cancel); });
}

bool ExportFlow::shutdown(std::chrono::milliseconds bound)
{
    const bool finished = m_worker.waitUntilIdleFor(bound);
    m_worker.shutdown();
    return finished;
}

// On the exports' thread. The rows are those of the table after the dialog, so rows a job
// added meanwhile are in the file.
void ExportFlow::write(const QString &path, ExportFormat format, const CancelToken &cancel)
{
    RenderedTable rendered = renderTable(m_table, format, cancel);
    if (rendered.cancelled)
        return;
    if (rendered.dataRows == 0) {
        m_ui.showOutcome(ExportUi::Outcome::NoData);
        return;
    }
    const FileError error = writeFileAtomically(path, rendered.chunks, &cancel);
    // Cancelled only when the window closes: nobody is left to be told.
    if (error.failed() && cancel.isCancelled())
        return;
    if (error.failed()) {
        m_ui.showWriteFailure(path, error);
        return;
    }
    m_ui.showOutcome(ExportUi::Outcome::Exported);
}
