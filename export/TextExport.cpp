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
    const std::array<Piece, 7> pieces{{
        {GBK(". 时间："), 0},
        {GBK("  名称："), 1},
        {GBK("  秒杀价格："), 2},
        {GBK("  来源："), 3},
        {GBK("  手机秒杀："), 4},
        {GBK("  总库存："), 5},
        {GBK("  详细地址："), 7},
    }};
    constexpr qsizetype maxDigits = 20;
    char digits[maxDigits];
    out.append(digits, std::to_chars(digits, digits + maxDigits, number).ptr - digits);
    for (const Piece &piece : pieces) {
        out.append(piece.label);
        out.append(cells[piece.column]);
    }
    out.append("\r\n");
}

} // namespace TextExport
