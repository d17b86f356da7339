#pragma once

#include "core/ItemTable.h"

#include <QByteArray>

enum class ExportFormat { Text, Html, Csv };

// An export file as pieces: the head, one piece per row from `firstRow` on (the header row is
// row 0), and the closing.
struct ExportLayout
{
    const QByteArray &head;
    int firstRow;
    void (*appendRow)(QByteArray &out, size_t number, const ItemTable::Cells &cells);
    const QByteArray &closing;
};

const ExportLayout &exportLayout(ExportFormat format);
