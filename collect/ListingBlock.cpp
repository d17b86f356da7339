/*
 * Reads offer blocks from a listing page held as PageLines. A line holding the notice marker opens
 * a block, and each field is cut from a fixed line below it, between the markers the page writes
 * around it. A field whose line lies past the page comes back cut from nothing. The name is also
 * stripped of blanks and its character references decoded, and the next-page link has "&amp;"
 * turned back into "&".
 */
#include "collect/ListingBlock.h"

#include "collect/PageLines.h"
#include "core/Gbk.h"
#include "core/Text.h"

namespace {

// Finds the opening line and, in cutListingBlock, starts the start time that follows it on that
// same line.
const QByteArray NoticeMarker = QByteArrayLiteral("<div class=\"notice\">");

// Line offsets of the fields below the notice line.
constexpr qsizetype ItemUrlLine = 2;
constexpr qsizetype PictureUrlLine = 4;
constexpr qsizetype NameLine = 11;
constexpr qsizetype PriceLine = 12;
constexpr qsizetype RegularPriceLine = 14;
constexpr qsizetype SourceLine = 20;

// PageLines::line gives an empty view for a line past the page's end, so that field is cut from
// nothing.
QByteArray cutFromLine(const PageLines &page, qsizetype index, const QByteArray &startMarker,
                       const QByteArray &endMarker)
{
    return extractBetween(page.line(index), startMarker, endMarker);
}

} // namespace

bool isNoticeLine(const QByteArray &line)
{
    return findText(line, NoticeMarker) > 0;
}

ListingBlock cutListingBlock(const PageLines &page, qsizetype noticeIndex)
{
    static const QByteArray quote = QByteArrayLiteral("\"");
    const qsizetype n = noticeIndex;
    ListingBlock block;
    block.startTime = cutFromLine(page, n, NoticeMarker, GBK("开始秒杀</div>"));
    block.itemUrl = cutFromLine(page, n + ItemUrlLine, QByteArrayLiteral("<a href=\""), quote);
    block.pictureUrl = cutFromLine(page, n + PictureUrlLine, QByteArrayLiteral("src=\""), quote);
    // The page writes the name as HTML text: "M&amp;G" is the shop's "M&G".
    block.name = decodeCharacterReferences(removeBlanks(
        cutFromLine(page, n + NameLine, QByteArrayLiteral("target=\"_blank\">"), QByteArrayLiteral("</a>"))));
    block.price = cutFromLine(page, n + PriceLine, QByteArrayLiteral("<div class=\"price\">"),
                              QByteArrayLiteral("</div>"));
    block.regularPrice =
        cutFromLine(page, n + RegularPriceLine, QByteArrayLiteral("<span class=\"original\">"),
                    QByteArrayLiteral("</span>"));
    block.source = cutFromLine(page, n + SourceLine, GBK("<span class=\"origin\">宝贝来源："),
                               QByteArrayLiteral("</span>"));
    return block;
}

QByteArray nextPageLink(const QByteArray &line)
{
    // Only a line naming the next page is searched for a link, so other hrefs on the page are
    // never taken as one.
    if (findText(line, GBK("下一页")) < 0)
        return {};
    const QByteArray link = extractBetween(line, QByteArrayLiteral("<a href='"), QByteArrayLiteral("'"));
    // The page writes the link as HTML text; plain ampersands make it the address it names.
    return replaceText(link, QByteArrayLiteral("&amp;"), QByteArrayLiteral("&"), false);
}
