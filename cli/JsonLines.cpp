#include "cli/JsonLines.h"

#include "core/Gbk.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace JsonLines {

namespace {

struct Field
{
    QLatin1StringView name;
    int column;
};

// The text cells of the HTML export, each under a name; "mobile" beside them.
constexpr std::array<Field, 9> TextFields{{
    {QLatin1StringView("time"), 0},
    {QLatin1StringView("name"), 1},
    {QLatin1StringView("url"), 7},
    {QLatin1StringView("price"), 2},
    {QLatin1StringView("original_price"), 10},
    {QLatin1StringView("source"), 3},
    {QLatin1StringView("stock"), 5},
    {QLatin1StringView("picture"), 8},
    {QLatin1StringView("qrcode"), 11},
}};
constexpr int MobileColumn = 4;

} // namespace

QByteArray render(const std::vector<ItemTable::Cells> &rows)
{
    QByteArray out;
    for (std::size_t row = 1; row < rows.size(); ++row) {
        const ItemTable::Cells &cells = rows[row];
        QJsonObject object;
        for (const Field &field : TextFields)
            object.insert(field.name, gbkToUnicode(cells[field.column]));
        object.insert(QLatin1StringView("mobile"), cells[MobileColumn] == GBK("是"));
        out += QJsonDocument(object).toJson(QJsonDocument::Compact);
        out += '\n';
    }
    return out;
}

} // namespace JsonLines
