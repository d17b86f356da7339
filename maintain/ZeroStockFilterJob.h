#pragma once

class ItemTable;
class WindowPort;

// Removes every offer whose stock count reads as zero.
class ZeroStockFilterJob
{
public:
    ZeroStockFilterJob(ItemTable &table, WindowPort &window);
    void run();

private:
    ItemTable &m_table;
    WindowPort &m_window;
};
