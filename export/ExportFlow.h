#pragma once

#include "core/JobQueue.h"
#include "export/ExportFormat.h"

#include <chrono>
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
    // The window closes: every export confirmed in the save dialog is rendered and written to
    // its end first, for `bound` at most; one still unfinished then stops, and its file keeps
    // its earlier content (or stays unmade). Returns whether all finished.
    static constexpr std::chrono::seconds CloseBound{30};
    bool shutdown(std::chrono::milliseconds bound = CloseBound);

private:
    void write(const QString &path, ExportFormat format, const CancelToken &cancel);

    const ItemTable &m_table;
    ExportUi &m_ui;
    JobQueue m_worker;
};
