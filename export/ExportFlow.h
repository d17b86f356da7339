#pragma once

#include "core/JobQueue.h"
#include "export/ExportFormat.h"

#include <vector>

class ExportUi;
class ItemTable;

// The click handlers of 导出txt and 导出HTML. The window thread only asks for the path; the
// file is rendered from the table and written on a thread of the exports' own, one export at a
// time, which then tells the user how it went. The window stays free even for a huge table,
// and a running collection does not hold the export up.
class ExportFlow
{
public:
    ExportFlow(const ItemTable &table, ExportUi &ui);

    // `fileTypes`: what the save dialog offers, the first the default.
    void run(const std::vector<ExportFormat> &fileTypes);
    // Blocks until every export asked for has ended (tests and benchmarks).
    void waitUntilDone() { m_worker.waitUntilIdle(); }
    // The window closes: an export still rendering ends where it stands, and one writing
    // finishes its file first.
    void shutdown() { m_worker.shutdown(); }

private:
    void write(const QString &path, ExportFormat format, const CancelToken &cancel);

    const ItemTable &m_table;
    ExportUi &m_ui;
    JobQueue m_worker;
};
