#pragma once

#include "files/FileError.h"
#include "shopperlist/ShopperList.h"

#include <QString>

// The window's words for a file it could not write and for a shopper's list it could not read.
namespace FileErrorText {
QString of(const FileError &error);
QString ofList(const ShopperList::Problem &problem);
} // namespace FileErrorText
