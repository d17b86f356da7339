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
    const bool quoted =
        utf8.contains('"') || utf8.contains(',') || utf8.contains('\r') || utf8.contains('\n');
    if (!quoted)
        return utf8;
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out.append('"');
    for (const char c : utf8) {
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
