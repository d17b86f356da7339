#pragma once

#include <QString>
#include <QVariant>

// How the grid marks the shopper's offers: a star before the name of an offer watched for
// restock, a ◎ before the name of one chosen for a reminder, and the same marks spoken by a
// screen reader as words before the name. The marks are the grid's only: the table's text and
// the exports never hold them.
namespace WatchMark {

// What the name cell of a marked row shows for the display and accessible text roles.
QVariant data(const QString &name, int role, bool watched, bool chosen);

} // namespace WatchMark
