/*
 * Builds the name cell's text for each role: symbol marks before the name for display, words for
 * screen readers, and one explanatory line per mark for the tooltip; other roles get an invalid
 * QVariant.
 */
#include "ui/WatchMark.h"

QVariant WatchMark::data(const QString &name, int role, bool watched, bool chosen)
{
    switch (role) {
    case Qt::DisplayRole:
        // Both marks on name "A" give "★● A"; an unmarked row still gets the leading space, " A".
        return (watched ? QString(Watched) : QString()) + (chosen ? QString(Chosen) : QString()) +
               QLatin1Char(' ') + name;
    case Qt::AccessibleTextRole:
        return (watched ? QStringLiteral("已关注补货，") : QString()) +
               (chosen ? QStringLiteral("已选提醒，") : QString()) + name;
    case Qt::ToolTipRole: {
        QStringList meanings;
        if (watched)
            meanings << QString(Watched) + QStringLiteral(" 已关注补货：库存回升时提醒");
        if (chosen)
            meanings << QString(Chosen) + QStringLiteral(" 已选提醒：开始前 5 分钟和开始时提醒");
        // An unmarked row yields an empty tooltip string.
        return meanings.join(QLatin1Char('\n'));
    }
    default:
        return {};
    }
}
