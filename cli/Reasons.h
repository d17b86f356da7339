#pragma once

#include "core/PageFailure.h"
#include "files/FileError.h"
#include "shopperlist/ShopperList.h"

#include <QString>

// Why something failed, in the user's language, in the words the window uses.
namespace Reasons {
QString ofFetch(const PageFailure &failure);
// A file that could not be written.
QString ofFile(const FileError &error);
// A shopper's list that is no list.
QString ofList(const ShopperList::Problem &problem);
} // namespace Reasons
