/*
 * Turns the controller's list into a table of rows kept in three groups: coming offers by start,
 * started ones with the latest first, then those whose time text names no moment. reload() copies
 * each entry with its has-start and missing marks at the controller's time, then sorts. tick()
 * advances m_now; when the number of started rows changes, it moves the newly started head rows in
 * one step, or else reorders everything while persistent indexes follow their addresses. Cells are
 * built from the entries' GBK bytes when asked for.
 */
#include "ui/ShopperListModel.h"

#include "core/Gbk.h"
#include "ui/ShopperListController.h"

#include <QDateTime>

#include <algorithm>

namespace {

// The date and time are read in the local time zone. Seconds appear only when they are not zero: a
// start at 9:30:00 reads "9:30", one at 9:30:15 reads "9:30:15".
QString startText(qint64 start)
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(start);
    const QTime time = when.time();
    return QStringLiteral("%1月%2日 %3")
        .arg(when.date().month())
        .arg(when.date().day())
        .arg(time.toString(time.second() == 0 ? QStringLiteral("H:mm") : QStringLiteral("H:mm:ss")));
}

// The flags are joined with 、 in a fixed order; an entry with none set gives an empty text.
QString askedText(const ShopperList::Entry &entry)
{
    QStringList asked;
    if (entry.chosen)
        asked << QStringLiteral("提醒");
    if (entry.watched)
        asked << QStringLiteral("关注补货");
    if (entry.opensAtStart)
        asked << QStringLiteral("到点打开");
    return asked.join(QStringLiteral("、"));
}

} // namespace

ShopperListModel::ShopperListModel(const ShopperListController &controller, QObject *parent)
    : QAbstractTableModel(parent), m_controller(controller)
{
    reload();
}

int ShopperListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so any valid parent has no rows under it.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ShopperListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// For example, 3725 s left gives 3725/3600 = 1 hour and 3725/60 % 60 = 2 minutes, so "还有 1 小时 2
// 分". When left is 0 the offer counts as started, and under a minute since the start reads "已开始 0
// 分".
QString ShopperListModel::countdownText(qint64 start, qint64 now)
{
    const qint64 left = start - now;
    if (left > 0) {
        if (left >= 3600)
            return QStringLiteral("还有 %1 小时 %2 分").arg(left / 3600).arg(left / 60 % 60);
        if (left >= 60)
            return QStringLiteral("还有 %1 分 %2 秒").arg(left / 60).arg(left % 60);
        return QStringLiteral("还有 %1 秒").arg(left);
    }
    const qint64 since = -left;
    if (since >= 3600)
        return QStringLiteral("已开始 %1 小时 %2 分").arg(since / 3600).arg(since / 60 % 60);
    return QStringLiteral("已开始 %1 分").arg(since / 60);
}

QString ShopperListModel::cellText(const Row &row, int column) const
{
    const ShopperList::Entry &entry = row.entry;
    switch (column) {
    case Start:
        if (!row.hasStart)
            return gbkToUnicode(entry.time);
        // This is cached in the mutable field, so it is formatted once per row; reload() builds
        // new rows with it empty.
        if (row.startText.isEmpty())
            row.startText = startText(entry.start);
        return row.startText;
    case Countdown:
        return row.hasStart ? countdownText(entry.start, m_now) : QStringLiteral("没有开始时间");
    case Name:
        return gbkToUnicode(entry.name) + (row.missing ? QStringLiteral("（本次未收集到）") : QString());
    case Price:
        return gbkToUnicode(entry.price);
    case Stock:
        return gbkToUnicode(entry.stock);
    case Asked:
        return askedText(entry);
    default:
        return {};
    }
}

// What a screen reader hears for the row: its start, its countdown and its name.
QString ShopperListModel::spokenRow(const Row &row) const
{
    return cellText(row, Start) + QStringLiteral("，") + cellText(row, Countdown) + QStringLiteral("，") +
           cellText(row, Name);
}

QVariant ShopperListModel::data(const QModelIndex &index, int role) const
{
    // An index past the rows, which the view may still hold during a reset, gets an empty value.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, index.column());
    case Qt::AccessibleTextRole:
        // The columns up to Name are already in the spoken row, so only later columns add their
        // header and cell.
        if (index.column() <= Name)
            return spokenRow(row);
        return spokenRow(row) + QStringLiteral("，") + headerData(index.column(), Qt::Horizontal).toString() +
               QLatin1Char(' ') + cellText(row, index.column());
    case Qt::ToolTipRole:
        return index.column() == Name ? cellText(row, Name) : QVariant();
    case StartedRole:
        return started(row);
    case AddressRole:
        return row.entry.address;
    default:
        return {};
    }
}

QVariant ShopperListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::AccessibleTextRole && section >= 0 && section < int(m_rows.size()))
            return spokenRow(m_rows[std::size_t(section)]);
        // Vertical headers count rows from 1.
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (section) {
    case Start:
        return QStringLiteral("开始");
    case Countdown:
        return QStringLiteral("倒计时");
    case Name:
        return QStringLiteral("名称");
    case Price:
        return QStringLiteral("价格");
    case Stock:
        return QStringLiteral("库存");
    case Asked:
        return QStringLiteral("要求");
    default:
        return {};
    }
}

void ShopperListModel::reload()
{
    beginResetModel();
    // m_now is set before sorting because started(), which the sort groups by, reads it.
    m_now = m_controller.now().toSecsSinceEpoch();
    m_rows.clear();
    for (const ShopperList::Entry &entry : m_controller.list().entries()) {
        // startOf is given a null time here only to learn whether the text names a moment at all.
        m_rows.push_back({entry,
                          ShopperListController::startOf(entry.time, {}).has_value(),
                          m_controller.isMissing(entry.address),
                          {}});
    }
    sortRows();
    // This is remembered so that the next tick can tell how many rows started since.
    m_started = startedCount();
    endResetModel();
}

void ShopperListModel::tick(qint64 now)
{
    // Within the same second, or with no rows, only the time is recorded and nothing is signalled.
    if (now == m_now || m_rows.empty()) {
        m_now = now;
        return;
    }
    m_now = now;
    // A start that passed moves its row below the coming ones, in grey.
    if (const int started = startedCount(); started != m_started) {
        // A clock that went back gives a count of zero or less, which moveStartedHead refuses, so
        // the rows are reordered instead.
        const int newlyStarted = started - m_started;
        m_started = started;
        if (!moveStartedHead(newlyStarted))
            reorder();
    }
    // Every row's countdown changes each second, moved or not.
    emit dataChanged(index(0, Countdown), index(int(m_rows.size()) - 1, Countdown),
                     {Qt::DisplayRole, Qt::AccessibleTextRole});
}

// The offers that started since the last tick head the coming ones; when they share one start
// (as those of one second do) they move together to the top of the started ones, which keep the
// latest first. False, having moved nothing, for any other change.
bool ShopperListModel::moveStartedHead(int count)
{
    // The coming rows are sorted by start. If the last of the first `count` rows has started and
    // shares the first row's start, then all of them share it.
    if (count <= 0 || !started(m_rows[std::size_t(count - 1)]) ||
        m_rows[std::size_t(count - 1)].entry.start != m_rows.front().entry.start)
        return false;
    const auto startedFrom = std::find_if(m_rows.begin() + count, m_rows.end(),
                                          [this](const Row &row) { return !row.hasStart || started(row); });
    const int destination = int(startedFrom - m_rows.begin());
    if (destination == count)
        return true;
    // Example: for [A just started, B coming, C coming, D started earlier] with count 1, the
    // destination is 3 and the rotate gives [B, C, A, D].
    beginMoveRows({}, 0, count - 1, {}, destination);
    std::rotate(m_rows.begin(), m_rows.begin() + count, startedFrom);
    endMoveRows();
    return true;
}

// Orders every row anew, the view's cursor and selection staying with their entries.
void ShopperListModel::reorder()
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Addresses are read before the sort so that each persistent index can be found again by rowOf
    // afterwards.
    const QModelIndexList before = persistentIndexList();
    std::vector<QByteArray> addresses;
    for (const QModelIndex &index : before)
        addresses.push_back(m_rows[std::size_t(index.row())].entry.address);
    sortRows();
    QModelIndexList after;
    for (std::size_t i = 0; i < addresses.size(); ++i)
        after << index(rowOf(addresses[i]), before[qsizetype(i)].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ShopperListModel::rowOf(const QByteArray &address) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].entry.address == address)
            return int(i);
    }
    // The result is -1 when no row has this address.
    return -1;
}

void ShopperListModel::sortRows()
{
    // Coming first, by start; then started, the latest first; then those without a start.
    const auto group = [this](const Row &row) { return !row.hasStart ? 2 : started(row) ? 1 : 0; };
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row &a, const Row &b) {
        const int ga = group(a);
        const int gb = group(b);
        if (ga != gb)
            return ga < gb;
        if (ga == 0)
            return a.entry.start < b.entry.start;
        if (ga == 1)
            return a.entry.start > b.entry.start;
        // Rows without a start stay in list order, since the sort is stable.
        return false;
    });
}

int ShopperListModel::startedCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [this](const Row &row) { return started(row); }));
}
