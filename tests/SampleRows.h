#pragma once

#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "tools/sample-marketplace/SampleMarketplace.h"

// The row a collection makes of an offer of the sample marketplace.
inline ItemTable::Cells sampleRow(const SampleOffer &o)
{
    return {{o.startTime,
             o.name,
             o.price,
             o.source,
             o.mobile ? GBK("是") : QByteArray(),
             o.stock,
             {},
             o.itemUrl,
             o.pictureUrl,
             {},
             o.regularPrice,
             o.qrcodeUrl}};
}
