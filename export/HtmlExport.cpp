#include "export/HtmlExport.h"

#include "core/Gbk.h"

#include <array>
#include <charconv>

namespace {

void appendEscaped(QByteArray &out, const QByteArray &text)
{
    const char *run = text.constData();
    const char *end = run + text.size();
    for (const char *p = run; p < end; ++p) {
        QByteArrayView reference;
        switch (*p) {
        case '&':
            reference = "&amp;";
            break;
        case '<':
            reference = "&lt;";
            break;
        case '>':
            reference = "&gt;";
            break;
        case '"':
            reference = "&quot;";
            break;
        case '\'':
            reference = "&#39;";
            break;
        default:
            continue;
        }
        out.append(QByteArrayView(run, p - run));
        out.append(reference);
        run = p + 1;
    }
    out.append(QByteArrayView(run, end - run));
}

// Each cell of a row follows the markup that opens it.
struct Piece
{
    QByteArrayView markup;
    int column;
};
constexpr std::array<Piece, 10> RowPieces{{
    {"</td><td> ", Column::StartTime},
    {"</td><td><a href='", Column::ItemUrl},
    {"' target='_blank'>", Column::Name},
    {"</a></td><td>", Column::Price},
    {"</td><td>", Column::RegularPrice},
    {"</td><td>", Column::Source},
    {"</td><td>", Column::MobileFlag},
    {"</td><td>", Column::Stock},
    {"</td><td><img width='140' height='140' src='", Column::PictureUrl},
    {"'></td><td><img width='140' height='140' src='", Column::QrcodeUrl},
}};
constexpr QByteArrayView RowStart("<tr><td>");
constexpr QByteArrayView RowEnd("'></td></tr>");
constexpr QByteArrayView Closing("</table></body></html>\r\n");
// An address that is no web address (javascript:, data:, file: ...) is kept as the link's
// title instead of its href: the name shows as before but a click runs and opens nothing.
constexpr QByteArrayView InertLinkMarkup("</td><td><a title='");
constexpr qsizetype MaxDigits = 20;

bool startsWithCaseless(const QByteArray &text, QByteArrayView prefix)
{
    return text.size() >= prefix.size() && qstrnicmp(text.constData(), prefix.data(), prefix.size()) == 0;
}

// Only an address that begins with the scheme itself becomes a live link; a browser would
// also strip blanks and controls in front of a scheme, so those make an address inert. The
// empty address stays an empty href, which leads nowhere else.
QByteArrayView markupBefore(const Piece &piece, const QByteArray &text)
{
    if (piece.column != Column::ItemUrl || text.isEmpty() || startsWithCaseless(text, "http:") ||
        startsWithCaseless(text, "https:"))
        return piece.markup;
    return InertLinkMarkup;
}

} // namespace

namespace HtmlExport {

QByteArray escape(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

const QByteArray &head()
{
    return GBK("<html>\r\n"
               "<title>Tessarine by Velmo！</title>\r\n"
               "<style type=\"text/css\"> \r\n"
               " font-size:12px;\r\n"
               "}   \r\n"
               "</style>\r\n"
               "<body>\r\n"
               "<table cellspacing=\"0\" cellpadding=\"0\" width=\"100%\" border=\"1\">\r\n"
               "<tr>\r\n"
               "<td>序号</td>\r\n"
               "<td>时间</td>\r\n"
               "<td>名称</td>\r\n"
               "<td>秒杀价格</td>\r\n"
               "<td>原价</td>\r\n"
               "<td>来源</td>\r\n"
               "<td>手机秒杀</td>\r\n"
               "<td>总库存</td>\r\n"
               "<td width='140'>图片</td>\r\n"
               "<td width='140'>二维码</td>\r\n"
               "</tr>\r\n");
}

const QByteArray &closing()
{
    static const QByteArray text = Closing.toByteArray();
    return text;
}

void appendRow(QByteArray &out, size_t number, const ItemTable::Cells &cells)
{
    out.append(RowStart);
    char digits[MaxDigits];
    out.append(digits, std::to_chars(digits, digits + MaxDigits, number).ptr - digits);
    for (const Piece &piece : RowPieces) {
        const QByteArray &text = cells[piece.column];
        out.append(markupBefore(piece, text));
        appendEscaped(out, text);
    }
    out.append(RowEnd);
}

} // namespace HtmlExport
