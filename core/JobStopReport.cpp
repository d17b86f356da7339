#include "core/JobStopReport.h"

#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "core/Text.h"
#include "core/WindowPort.h"

void reportStoppedJob(const ItemTable &table, WindowPort &window, const QByteArray &what)
{
    const QByteArray count = numberToText(table.rowCount() - 1);
    window.setStatusLabel(GBK("秒杀商品数：") + count);
    window.setProgress(100);
    window.showClosingMessage(what + GBK("已停止，表格保留 ") + count + GBK(" 件商品"));
}
