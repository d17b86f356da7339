// 导出HTML of a table of 1,000,000 rows in the window: the longest gap between ticks of a 10 ms
// timer on the window thread while the export renders and writes (goal: 30 ms or less), and the
// export's peak memory above the table's (goal: at most one rendered file). The save dialog is
// answered at once, so the figures are those of the export itself.
#include "bench/WindowBenchmark.h"
#include "core/Gbk.h"
#include "export/ExportFlow.h"
#include "export/ExportUi.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <malloc.h>
#include <thread>
#include <vector>

namespace {

constexpr int Rows = 1000000;

void fill(ItemTable &table)
{
    const QByteArray names[] = {GBK("小米手环 新款 运动计步 防水 包邮"),
                                GBK("羽绒服 <冬季> 加厚 & 保暖 男女同款"),
                                GBK("不锈钢保温杯 \"500ml\" 送杯套")};
    const QByteArray sources[] = {GBK("天猫"), GBK("淘宝网"), GBK("聚划算")};
    table.writeHeader();
    for (int r = 1; r <= Rows; ++r) {
        const QByteArray id = QByteArray::number(10000000 + r);
        table.insertRow(QByteArray::number(10 + r % 14) + ":00", r);
        table.setCell(r, 1, names[r % 3]);
        table.setCell(r, 2, "99.00");
        table.setCell(r, 3, sources[r % 3]);
        table.setCell(r, 4, r % 2 ? GBK("是") : QByteArray());
        table.setCell(r, 5, QByteArray::number(r % 500));
        table.setCell(r, 7, "http://item.example.com/item.htm?id=" + id + "&spm=a1z10");
        table.setCell(r, 8, "http://img.example.com/bao/uploaded/i1/" + id + ".jpg_120x120.jpg");
        table.setCell(r, 10, "199.00");
        table.setCell(r, 11, "http://qr.example.com/qrcode?id=" + id + "&size=140");
    }
}

// The process's resident memory now and at its peak, in bytes.
long long statusBytes(const char *field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// Answers the dialog with a path at once and records the box the export ends with.
class AnsweringUi : public ExportUi
{
public:
    explicit AnsweringUi(QString path) : m_path(std::move(path)) {}
    std::optional<Choice> askSavePath(const std::vector<ExportFormat> &) override
    {
        return Choice{m_path, 0};
    }
    void showOutcome(Outcome outcome) override
    {
        message = outcome == Outcome::Exported ? QStringLiteral("exported") : QStringLiteral("no data");
        done = true;
    }
    void showWriteFailure(const QString &path, const FileError &error) override
    {
        message = path + QStringLiteral(": error %1").arg(error.error);
        done = true;
    }
    QString message;
    std::atomic<bool> done{false};

private:
    QString m_path;
};

} // namespace

int main(int argc, char *argv[])
{
    OfflineWindowBenchmark bench(argc, argv);
    QApplication &app = bench.app;
    MainWindow &window = bench.window;
    ItemGrid *grid = window.grid();
    // The reminder's tick reads every row twice a second; bench_reminder measures it. Stopped
    // here, so that the gaps are the export's.
    window.findChild<QTimer *>(QString::fromUtf8("时钟1"))->stop();
    QCoreApplication::processEvents();
    const long long empty = statusBytes("VmRSS:");
    std::thread writer([&] { fill(window.itemTable()); });
    writer.join();
    while (grid->itemModel()->hasPendingChanges())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // What the filling left free goes back, so that the figures count what is in use.
    malloc_trim(0);

    QTemporaryDir folder;
    const QString path = folder.filePath("export.html");
    AnsweringUi ui(path);
    ExportFlow flow(window.itemTable(), ui);
    // Peak memory counts from here: the table and the grid's model are in place.
    QFile clearRefs("/proc/self/clear_refs");
    const bool peakReset = clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
    clearRefs.close();
    const long long before = statusBytes("VmRSS:");
    const long long tableBytes = before - empty;

    std::vector<qint64> gaps;
    QElapsedTimer sinceTick;
    QElapsedTimer run;
    qint64 clickNs = 0;
    qint64 idleGap = 0;
    bool exporting = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        gaps.push_back(sinceTick.restart());
        if (exporting && ui.done)
            app.quit();
    });
    // The same window idle for a few seconds first: its own longest gap, export or not.
    QTimer::singleShot(3000, [&] {
        idleGap = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
        gaps.clear();
        exporting = true;
        run.start();
        QElapsedTimer click;
        click.start();
        flow.run({ExportFormat::Html});
        clickNs = click.nsecsElapsed();
    });
    sinceTick.start();
    ticker.start(10);
    app.exec();
    const double seconds = run.elapsed() / 1000.0;
    const long long peak = statusBytes("VmHWM:");
    const long long fileBytes = QFileInfo(path).size();
    std::sort(gaps.begin(), gaps.end());

    std::printf("HTML export of %d rows (%.0f MB): %s\n", Rows, fileBytes / 1e6, qPrintable(ui.message));
    std::printf("  export, render and write   %.2f s\n", seconds);
    std::printf("  the click on the window    %.2f ms\n", clickNs / 1e6);
    std::printf("  longest tick gap           %lld ms (goal <= 30 ms; idle window %lld ms)\n",
                static_cast<long long>(gaps.empty() ? 0 : gaps.back()), static_cast<long long>(idleGap));
    std::printf("  table and grid model       %.0f MB\n", tableBytes / 1e6);
    if (peakReset)
        std::printf("  export's peak above them   %.0f MB = %.2f rendered files (goal <= 1)\n",
                    (peak - before) / 1e6, double(peak - before) / double(std::max(fileBytes, 1LL)));
    return 0;
}
