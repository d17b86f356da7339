#pragma once

#include <QChar>
#include <QString>
#include <QVariant>

// How the grid marks the shopper's offers: a ★ before the name of an offer watched for restock,
// a ● before the name of one chosen for a reminder (both solid, so either is seen at a glance),
// the same marks spoken by a screen reader as words before the name, and a tooltip saying what
// they mean. The marks are the grid's only: the table's text and the exports never hold them.
namespace WatchMark {

constexpr QChar Watched = QChar(0x2605); // ★
constexpr QChar Chosen = QChar(0x25CF);  // ●

// What the name cell of a marked row shows for the display, accessible text and tooltip roles.
QVariant data(const QString &name, int role, bool watched, bool chosen);

} // namespace WatchMark
