#pragma once

class CancelToken;
class ItemTable;
class WindowPort;

// Reads every offer's own page again and rewrites its stock count (column 5); the progress bar
// counts the pages read.
class StockRefreshJob
{
public:
    StockRefreshJob(ItemTable &table, WindowPort &window, const CancelToken &cancel);
    // Returns false when the run was cancelled before its end, true when it ended (and said so).
    bool run();

private:
    ItemTable &m_table;
    WindowPort &m_window;
    const CancelToken &m_cancel;
};
