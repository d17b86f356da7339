#include "export/ExportFlow.h"

#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "export/AtomicFile.h"
#include "export/ExportUi.h"
#include "export/HtmlExport.h"
#include "export/TextExport.h"

void runExport(const ItemTable &table, ExportUi &ui, ExportFormat format)
{
    if (table.rowCount() <= 1) {
        ui.showMessage(GBK("表格没有数据"));
        return;
    }
    const bool html = format == ExportFormat::Html;
    const auto path = html ? ui.askSavePath(GBK("html文件|*.html"), QStringLiteral("html"))
                           : ui.askSavePath(GBK("txt文件|*.txt"), QStringLiteral("txt"));
    if (!path)
        return;

    // One copy taken after the dialog, so a job changing the table meanwhile cannot leave
    // the file half old and half new.
    const auto rows = table.snapshot();
    if (rows.size() <= 1) {
        ui.showMessage(GBK("表格没有数据"));
        return;
    }
    const QByteArray bytes = html ? HtmlExport::render(rows) : TextExport::render(rows);
    QString reason;
    if (!writeFileAtomically(*path, bytes, reason)) {
        ui.showMessage(GBK("导出失败：") + unicodeToGbk(*path) + GBK("：") + unicodeToGbk(reason));
        return;
    }
    ui.showMessage(GBK("数据导出成功！"));
}
