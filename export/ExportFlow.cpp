#include "export/ExportFlow.h"

#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "export/ExportUi.h"
#include "export/TableRender.h"
#include "files/AtomicFile.h"

#include <algorithm>

namespace {

const QByteArray &fileType(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Html:
        return GBK("html文件|*.html");
    case ExportFormat::Csv:
        return GBK("CSV 文件|*.csv");
    case ExportFormat::Text:
        break;
    }
    return GBK("txt文件|*.txt");
}

} // namespace

ExportFlow::ExportFlow(const ItemTable &table, ExportUi &ui) : m_table(table), m_ui(ui) {}

void ExportFlow::run(const std::vector<ExportFormat> &fileTypes)
{
    if (m_table.rowCount() <= 1) {
        m_ui.showMessage(GBK("表格没有数据"));
        return;
    }
    QByteArrayList offered;
    for (const ExportFormat format : fileTypes)
        offered.append(fileType(format));
    const auto choice = m_ui.askSavePath(offered);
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
        m_ui.showMessage(GBK("表格没有数据"));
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
    m_ui.showMessage(GBK("数据导出成功！"));
}
