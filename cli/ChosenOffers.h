#pragma once

#include "shopperlist/ShopperList.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

class ItemTable;

// --chosen: the offers on the shopper's list (chosen for a reminder or watched for restock), read
// from the window's list file without ever writing it.
namespace ChosenOffers {

// The item addresses on the list at `path`; nothing, with the problem, when it cannot be read.
// A list that does not exist yet is empty; entries a day past their start are not on it.
std::optional<QSet<QByteArray>> read(const QString &path, ShopperList::Problem &problem);
// Deletes the rows whose item address is not one of `addresses`.
void keepOnly(ItemTable &table, const QSet<QByteArray> &addresses);

} // namespace ChosenOffers
