#include "ui/WatchMark.h"

QVariant WatchMark::data(const QString &name, int role)
{
    switch (role) {
    case Qt::DisplayRole:
        return QString(QChar(0x2605)) + QLatin1Char(' ') + name;
    case Qt::AccessibleTextRole:
        return QStringLiteral("已关注补货，") + name;
    default:
        return {};
    }
}
