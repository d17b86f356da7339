#pragma once

class CancelToken;
class ItemTable;
class WindowPort;

// Reads every offer's own page again and rewrites its stock count (column 5).
class StockRefreshJob
{
public:
    StockRefreshJob(ItemTable &table, WindowPort &window, const CancelToken &cancel);
    void run();

private:
    ItemTable &m_table;
    WindowPort &m_window;
    const CancelToken &m_cancel;
};
