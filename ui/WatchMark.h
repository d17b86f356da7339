#pragma once

#include <QString>
#include <QVariant>

// How the grid marks an offer watched for restock: a star before its name, and the same
// mark spoken by a screen reader as words before the name.
namespace WatchMark {

// What the name cell of a watched row shows for the display and accessible text roles.
QVariant data(const QString &name, int role);

} // namespace WatchMark
