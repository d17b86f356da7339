#include "export/TextExport.h"

#include "core/Gbk.h"

#include <array>
#include <charconv>

namespace TextExport {

QByteArray render(const std::vector<ItemTable::Cells> &rows)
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
    const QByteArray &title = GBK("Tessarine by Velmo！\r\n\r\n");
    constexpr QByteArrayView lineEnd("\r\n");
    constexpr qsizetype maxDigits = 20;

    qsizetype fixedPerRow = maxDigits + lineEnd.size();
    for (const Piece &piece : pieces)
        fixedPerRow += piece.label.size();
    qsizetype size = title.size();
    for (size_t r = 1; r < rows.size(); ++r) {
        size += fixedPerRow;
        for (const Piece &piece : pieces)
            size += rows[r][piece.column].size();
    }

    QByteArray out;
    out.reserve(size);
    out.append(title);
    for (size_t r = 1; r < rows.size(); ++r) {
        char digits[maxDigits];
        out.append(digits, std::to_chars(digits, digits + maxDigits, r).ptr - digits);
        for (const Piece &piece : pieces) {
            out.append(piece.label);
            out.append(rows[r][piece.column]);
        }
        out.append(lineEnd);
    }
    return out;
}

} // namespace TextExport
