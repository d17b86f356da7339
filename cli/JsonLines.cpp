#include "cli/JsonLines.h"

#include "core/Gbk.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <array>

namespace JsonLines {

namespace {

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

// Qt's JSON text for one value (QJsonObject would sort the keys): that of a one-value array
// without its brackets.
QByteArray jsonText(const QJsonValue &value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.sliced(1, array.size() - 2);
}

} // namespace

QByteArray render(const std::vector<ItemTable::Cells> &rows)
{
    QByteArray out;
    for (std::size_t row = 1; row < rows.size(); ++row) {
        const ItemTable::Cells &cells = rows[row];
        char separator = '{';
        for (const Field &field : Fields) {
            const QByteArray &cell = cells[field.column];
            out += separator;
            out += '"';
            out += field.name;
            out += "\":";
            out += jsonText(field.column == Column::MobileFlag ? QJsonValue(cell == GBK("是"))
                                                               : QJsonValue(gbkToUnicode(cell)));
            separator = ',';
        }
        out += "}\n";
    }
    return out;
}

} // namespace JsonLines
