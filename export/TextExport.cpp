/*
 * Renders the plain-text export: a fixed GBK head, then each data row as one CRLF-ended line of
 * its number followed by labelled cells in a fixed order.
 */
#include "export/TextExport.h"

#include "core/Gbk.h"

#include <array>
#include <charconv>

namespace TextExport {

const QByteArray &head()
{
    return GBK("Tessarine by Velmo！\r\n\r\n");
}

void appendRow(QByteArray &out, size_t number, const ItemTable::Cells &cells)
{
    struct Piece
    {
        const QByteArray &label;
        int column;
    };
    // Cells are appended unescaped, so their GBK bytes reach the file as they are.
    const std::array<Piece, 7> pieces{{
        {GBK(". 时间："), Column::StartTime},
        {GBK("  名称："), Column::Name},
        {GBK("  秒杀价格："), Column::Price},
        {GBK("  来源："), Column::Source},
        {GBK("  手机秒杀："), Column::MobileFlag},
        {GBK("  总库存："), Column::Stock},
        {GBK("  详细地址："), Column::ItemUrl},
    }};
    constexpr qsizetype maxDigits = 20;
    char digits[maxDigits];
    // Twenty characters hold the largest 64-bit size_t (18446744073709551615), so to_chars cannot
    // run out of room; row 7 appends "7".
    out.append(digits, std::to_chars(digits, digits + maxDigits, number).ptr - digits);
    for (const Piece &piece : pieces) {
        out.append(piece.label);
        out.append(cells[piece.column]);
    }
    out.append("\r\n");
}

} // namespace TextExport
