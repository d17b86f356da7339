// Export of 100,000 rows as text, HTML and CSV: render from the table plus atomic write to a
// temporary folder. Goal: at most 0.5 s each. Then tessarine-collect's JSON Lines of the same
// rows, goal: the CSV export's bytes a second or more.
#include "cli/JsonLines.h"
#include "core/CancelToken.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "export/TableRender.h"
#include "files/AtomicFile.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rows = 100000;
constexpr int Runs = 5;

std::vector<ItemTable::Cells> makeRows()
{
    // Index 0 stays empty so that rows[r] lines up with table row r, which main fills from 1.
    std::vector<ItemTable::Cells> rows(Rows + 1);
    // The names carry <, >, & and double quotes, which the HTML and CSV renders have to escape or
    // quote.
    const QByteArray names[] = {GBK("小米手环 新款 运动计步 防水 包邮"),
                                GBK("羽绒服 <冬季> 加厚 & 保暖 男女同款"),
                                GBK("不锈钢保温杯 \"500ml\" 送杯套")};
    const QByteArray sources[] = {GBK("天猫"), GBK("淘宝网"), GBK("聚划算")};
    // r % 3 cycles the three names and sources together: r = 1 takes names[1] and sources[1]; only
    // odd r get cells[4], and cells 6 and 9 stay empty.
    for (int r = 1; r <= Rows; ++r) {
        // Ids run from 10000001 to 10100000, eight digits each, so every row's addresses have the
        // same length.
        const QByteArray id = QByteArray::number(10000000 + r);
        ItemTable::Cells &cells = rows[r];
        cells[0] = "10:00";
        cells[1] = names[r % 3];
        cells[2] = "99.00";
        cells[3] = sources[r % 3];
        cells[4] = r % 2 ? GBK("是") : QByteArray();
        cells[5] = QByteArray::number(r % 500);
        cells[7] = "http://item.example.com/item.htm?id=" + id + "&spm=a1z10";
        cells[8] = "http://img.example.com/bao/uploaded/i1/" + id + ".jpg_120x120.jpg";
        cells[10] = "199.00";
        cells[11] = "http://qr.example.com/qrcode?id=" + id + "&size=140";
    }
    return rows;
}

// The vector is taken by value, so sorting leaves the caller's times in run order; with Runs = 5
// the middle is index 2.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Bytes a second of a measured export.
template <typename Render> double measure(const char *name, Render render, const QString &path)
{
    std::vector<double> renderSeconds, writeSeconds;
    qsizetype bytes = 0;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QByteArrayList chunks = render();
        renderSeconds.push_back(timer.nsecsElapsed() / 1e9);
        timer.restart();
        if (const FileError error = writeFileAtomically(path, chunks); error.failed()) {
            std::printf("%s: write failed: errno %d\n", name, error.error);
            return 0;
        }
        writeSeconds.push_back(timer.nsecsElapsed() / 1e9);
        // Every run renders the same table, so the last run's byte count stands for all of them.
        bytes = 0;
        for (const QByteArray &chunk : chunks)
            bytes += chunk.size();
    }
    const double renderTime = median(renderSeconds);
    const double writeTime = median(writeSeconds);
    // Throughput comes from the sum of the two medians, not the median of whole runs: 40 MB with
    // render 0.3 s and write 0.1 s gives 100 MB/s.
    const double total = renderTime + writeTime;
    std::printf("%-10s %d rows, %.1f MB: render %.3f s, write %.3f s, total %.3f s, %.0f MB/s", name, Rows,
                bytes / 1e6, renderTime, writeTime, total, bytes / 1e6 / total);
    return bytes / total;
}

} // namespace

int main()
{
    const auto rows = makeRows();
    ItemTable table;
    // Column 0 goes in through insertRow with the row number; the other columns are set one by
    // one.
    for (int r = 1; r <= Rows; ++r) {
        table.insertRow(rows[r][0], r);
        for (int column = 1; column < ItemTable::ColumnCount; ++column)
            table.setCell(r, column, rows[r][column]);
    }
    QTemporaryDir folder;
    std::printf("median of %d runs each; the window's exports rendered from the table a slice at a time,\n"
                "JSON Lines from a copy of it, as tessarine-collect renders them\n",
                Runs);
    const CancelToken cancel;
    // format is captured by value because the parameter is gone once this outer lambda returns;
    // table and cancel outlive every renderer.
    const auto window = [&](ExportFormat format) {
        return [&table, &cancel, format] { return renderTable(table, format, cancel).chunks; };
    };
    measure("text", window(ExportFormat::Text), folder.filePath("export.txt"));
    std::printf(" (goal <= 0.5 s)\n");
    measure("HTML", window(ExportFormat::Html), folder.filePath("export.html"));
    std::printf(" (goal <= 0.5 s)\n");
    const double csv = measure("CSV", window(ExportFormat::Csv), folder.filePath("export.csv"));
    std::printf(" (goal <= 0.5 s)\n");
    const double json = measure(
        "JSON Lines", [&table] { return QByteArrayList{JsonLines::render(table.snapshot())}; },
        folder.filePath("export.jsonl"));
    // With CSV at 200 MB/s and JSON Lines at 300 MB/s this prints 1.50 x, meeting the goal.
    std::printf(" (goal >= the CSV's %.0f MB/s: %.2f x)\n", csv / 1e6, json / csv);
    return 0;
}
