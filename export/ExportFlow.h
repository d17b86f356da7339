#pragma once

class ExportUi;
class ItemTable;

enum class ExportFormat { Text, Html };

// The click handler of 导出txt and 导出HTML: asks for a path, writes the whole table in
// the chosen format and tells the user how it went.
void runExport(const ItemTable &table, ExportUi &ui, ExportFormat format);
