/*
 * Writes the spreadsheet export in pieces: head gives the UTF-8 byte-order mark that opens the
 * file, and appendRow adds one line per row, taking the seven cells in the text export's column
 * order, converting each from GBK to UTF-8 and passing it through field before joining them with
 * commas.
 */
#include "export/CsvExport.h"

#include "core/Gbk.h"

#include <array>

namespace CsvExport {

namespace {

// The columns of the text export.
constexpr std::array<int, 7> Columns{Column::StartTime,  Column::Name,  Column::Price,  Column::Source,
                                     Column::MobileFlag, Column::Stock, Column::ItemUrl};
constexpr QByteArrayView LineEnd("\r\n");

QByteArray toUtf8(const QByteArray &gbk)
{
    // ASCII bytes are already UTF-8, so such a cell skips conversion.
    return isAscii(gbk) ? gbk : gbkToUnicode(gbk).toUtf8();
}

} // namespace

void appendRow(QByteArray &out, size_t, const ItemTable::Cells &cells)
{
    for (size_t i = 0; i < Columns.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append(field(toUtf8(cells[Columns[i]])));
    }
    out.append(LineEnd);
}

QByteArray field(const QByteArray &utf8)
{
    // A spreadsheet runs a cell that starts like a formula; the apostrophe makes it text.
    const bool formula = !utf8.isEmpty() && QByteArrayView("=+-@\t\r").contains(utf8.front());
    // For example "-5" becomes "'-5"; the apostrophe is added before quoting is decided.
    const QByteArray cell = formula ? '\'' + utf8 : utf8;
    const bool quoted =
        cell.contains('"') || cell.contains(',') || cell.contains('\r') || cell.contains('\n');
    if (!quoted)
        return cell;
    QByteArray out;
    out.reserve(cell.size() + 2);
    out.append('"');
    for (const char c : cell) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
    return out;
}

const QByteArray &head()
{
    static const QByteArray byteOrderMark("\xEF\xBB\xBF");
    return byteOrderMark;
}

} // namespace CsvExport
