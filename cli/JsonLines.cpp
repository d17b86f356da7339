/*
 * Writes a table's data rows as JSON Lines. Each row becomes one object holding the ten Fields in
 * order, each under its name. Cells are GBK text made into JSON strings by JsonString::appendGbk,
 * except the mobile flag, which becomes a boolean.
 */
#include "cli/JsonLines.h"

#include "core/Gbk.h"
#include "export/JsonString.h"

#include <array>

namespace JsonLines {

namespace {

// Pairs a JSON key with the table column whose cell fills it.
struct Field
{
    const char *name;
    int column;
};

// The fields in the order the documentation lists them; every one is a cell's text except
// "mobile", a boolean.
constexpr std::array<Field, 10> Fields{{
    {"time", Column::StartTime},
    {"name", Column::Name},
    {"url", Column::ItemUrl},
    {"price", Column::Price},
    {"original_price", Column::RegularPrice},
    {"source", Column::Source},
    {"mobile", Column::MobileFlag},
    {"stock", Column::Stock},
    {"picture", Column::PictureUrl},
    {"qrcode", Column::QrcodeUrl},
}};

} // namespace

QByteArray render(const std::vector<ItemTable::Cells> &rows)
{
    QByteArray out;
    // Starts at 1 to skip the header row, so an empty table or a header-only table gives empty
    // output.
    for (std::size_t row = 1; row < rows.size(); ++row) {
        const ItemTable::Cells &cells = rows[row];
        // The first field opens the object; every later field is preceded by a comma.
        char separator = '{';
        for (const Field &field : Fields) {
            const QByteArray &cell = cells[field.column];
            out += separator;
            out += '"';
            out += field.name;
            out += "\":";
            if (field.column == Column::MobileFlag)
                out += cell == GBK("是") ? "true" : "false";
            else
                JsonString::appendGbk(out, cell);
            separator = ',';
        }
        out += "}\n";
    }
    return out;
}

} // namespace JsonLines
