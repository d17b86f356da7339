#include "cli/JsonLines.h"

#include "core/Gbk.h"

#include <array>

namespace JsonLines {

namespace {

struct Field
{
    const char *name;
    int column;
};

// The cells of the HTML export, in its order, each under a name.
constexpr std::array<Field, 10> Fields{{
    {"time", 0},
    {"name", 1},
    {"url", 7},
    {"price", 2},
    {"original_price", 10},
    {"source", 3},
    {"mobile", 4},
    {"stock", 5},
    {"picture", 8},
    {"qrcode", 11},
}};
constexpr int MobileColumn = 4;

QString value(const ItemTable::Cells &cells, int column)
{
    if (column == MobileColumn)
        return cells[column] == GBK("是") ? QStringLiteral("true") : QStringLiteral("false");
    return quoted(gbkToUnicode(cells[column]));
}

QString renderRow(const ItemTable::Cells &cells)
{
    QString line(u'{');
    for (const Field &field : Fields) {
        if (line.size() > 1)
            line += u',';
        line += quoted(QString::fromLatin1(field.name)) + u':' + value(cells, field.column);
    }
    line += QStringLiteral("}\n");
    return line;
}

} // namespace

QString quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

QByteArray render(const std::vector<ItemTable::Cells> &rows)
{
    QByteArray out;
    for (std::size_t row = 1; row < rows.size(); ++row)
        out += renderRow(rows[row]).toUtf8();
    return out;
}

} // namespace JsonLines
