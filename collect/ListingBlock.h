#pragma once

#include <QByteArray>

class PageLines;

// The seven texts of one offer block on a listing page; any of them may be empty.
struct ListingBlock
{
    QByteArray startTime, itemUrl, pictureUrl, name, price, regularPrice, source;
};

// True when the line opens an offer block (the notice marker, exact bytes).
bool isNoticeLine(const QByteArray &line);

// Cuts the block whose notice line is line `noticeIndex` (0-based) of the page. The fields stand
// on fixed lines below it; a line beyond the page gives an empty field.
ListingBlock cutListingBlock(const PageLines &page, qsizetype noticeIndex);

// The next-page address on a line that holds "下一页", with "&amp;" turned into "&";
// empty when the line holds no such link.
QByteArray nextPageLink(const QByteArray &line);
