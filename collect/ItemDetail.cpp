/*
 * Cuts an item page's stock count: the text inside its stock span, ended by "</span>件".
 */
#include "collect/ItemDetail.h"

#include "core/Gbk.h"
#include "core/Text.h"

QByteArray extractStock(const QByteArray &pageText)
{
    return extractBetween(pageText, QByteArrayLiteral("<span id=\"J_SpanStock\" class=\"count\">"),
                          GBK("</span>件"));
}
