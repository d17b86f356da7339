#include "cli/ChosenOffers.h"

#include "core/ItemTable.h"
#include "shopperlist/ShopperList.h"

#include <QDateTime>

std::optional<QSet<QByteArray>> ChosenOffers::read(const QString &path, ShopperList::Problem &problem)
{
    const std::optional<std::vector<ShopperList::Entry>> entries = ShopperList::read(path, &problem);
    if (!entries)
        return std::nullopt;
    // The list as the window would read it now: an entry a day past its start is gone.
    ShopperList list;
    list.assign(*entries, QDateTime::currentSecsSinceEpoch());
    QSet<QByteArray> addresses;
    for (const ShopperList::Entry &entry : list.entries())
        addresses.insert(entry.address);
    return addresses;
}

void ChosenOffers::keepOnly(ItemTable &table, const QSet<QByteArray> &addresses)
{
    table.deleteRowsWhere(Column::ItemUrl,
                          [&](const QByteArray &address) { return !addresses.contains(address); });
}
