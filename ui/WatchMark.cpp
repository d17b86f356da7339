#include "ui/WatchMark.h"

QVariant WatchMark::data(const QString &name, int role, bool watched, bool chosen)
{
    switch (role) {
    case Qt::DisplayRole:
        return (watched ? QString(QChar(0x2605)) : QString()) +
               (chosen ? QString(QChar(0x25CE)) : QString()) + QLatin1Char(' ') + name;
    case Qt::AccessibleTextRole:
        return (watched ? QStringLiteral("已关注补货，") : QString()) +
               (chosen ? QStringLiteral("已选提醒，") : QString()) + name;
    default:
        return {};
    }
}
