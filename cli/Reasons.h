#pragma once

#include "collect/CollectJob.h"
#include "shopperlist/ShopperList.h"

#include <QString>

// Why something failed, in the user's language, in the words the window uses.
namespace Reasons {
QString ofFetch(const PageFailure &failure);
// A failed write: an errno, or the file writer's NotWritableError.
QString ofErrno(int error);
// A shopper's list that is no list.
QString ofList(const ShopperList::Problem &problem);
} // namespace Reasons
