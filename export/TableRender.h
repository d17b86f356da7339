#pragma once

#include "export/ExportFormat.h"

#include <QByteArrayList>

class CancelToken;
class ItemTable;

struct RenderedTable
{
    QByteArrayList chunks; // the file, in pieces of about a mebibyte
    int dataRows = 0;
    bool cancelled = false;
};

// The export file of the table as it stands, rendered a slice of rows at a time so that the
// table's lock is never held for long, and without a copy of the table: rows beyond those
// counted at the start are left out, and should rows be removed or moved meanwhile, the
// rendering starts over, so the file always shows the table of one moment.
RenderedTable renderTable(const ItemTable &table, ExportFormat format, const CancelToken &cancel);
