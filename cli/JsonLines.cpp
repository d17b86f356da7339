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
    {QLatin1StringView("time"), Column::StartTime},
    {QLatin1StringView("name"), Column::Name},
    {QLatin1StringView("url"), Column::ItemUrl},
    {QLatin1StringView("price"), Column::Price},
    {QLatin1StringView("original_price"), Column::RegularPrice},
    {QLatin1StringView("source"), Column::Source},
    {QLatin1StringView("stock"), Column::Stock},
    {QLatin1StringView("picture"), Column::PictureUrl},
    {QLatin1StringView("qrcode"), Column::QrcodeUrl},
}};

} // namespace

QByteArray render(const std::vector<ItemTable::Cells> &rows)
{
    QByteArray out;
    for (std::size_t row = 1; row < rows.size(); ++row) {
        const ItemTable::Cells &cells = rows[row];
        QJsonObject object;
        for (const Field &field : TextFields)
            object.insert(field.name, gbkToUnicode(cells[field.column]));
        object.insert(QLatin1StringView("mobile"), cells[Column::MobileFlag] == GBK("是"));
        out += QJsonDocument(object).toJson(QJsonDocument::Compact);
        out += '\n';
    }
    return out;
}

} // namespace JsonLines
