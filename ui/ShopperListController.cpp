/*
 * Keeps the shopper list in memory and mirrors it to a file and to the restock watch. keepIn loads
 * the file, makes a writer only when the file is writable, and starts watching every watched
 * entry. Every later change ends in changed(), which hands the whole list to the writer and emits
 * listChanged. Flags are set either from an offer with its row's fields or by address for an entry
 * already kept, and a timed flag needs a start ahead of now, computed by startOf. Collected rows,
 * refreshed stocks and writer outcomes are all applied on the controller's thread through queued
 * calls.
 */
#include "ui/ShopperListController.h"

#include "core/Gbk.h"
#include "maintain/RestockWatch.h"
#include "reminder/Clock.h"
#include "reminder/StartTimeReader.h"
#include "shopperlist/ShopperListFile.h"
#include "ui/FileErrorText.h"

#include <QFile>
#include <QMetaObject>

namespace {

using Entry = ShopperList::Entry;

// The default clock; now() always reads time through m_clock.
const SystemClock systemClock;

// Maps a pointer to member onto the list's own setter. Any flag other than chosen and watched is
// taken as opensAtStart. Callers treat a false result as the list refusing the entry.
bool setFlagOf(ShopperList &list, const Entry &offer, bool Entry::*flag, bool on)
{
    if (flag == &Entry::chosen)
        return list.setChosen(offer, on);
    if (flag == &Entry::watched)
        return list.setWatched(offer, on);
    return list.setOpensAtStart(offer, on);
}

// Compares only the fields a row can change. Address and flags are left out.
bool sameFields(const Entry &a, const Entry &b)
{
    return a.name == b.name && a.time == b.time && a.stock == b.stock && a.price == b.price &&
           a.start == b.start;
}

} // namespace

ShopperListController::ShopperListController(RestockWatch &watch, QObject *parent)
    : QObject(parent), m_watch(watch), m_clock(&systemClock)
{
}

ShopperListController::~ShopperListController() = default;

QDateTime ShopperListController::now() const
{
    return m_clock->now();
}

void ShopperListController::keepIn(const QString &path)
{
    m_path = path;
    ShopperListFile::Loaded loaded = ShopperListFile::load(path);
    // Without a writable file no writer exists, and changed() then only emits listChanged.
    if (loaded.writable) {
        // Reports from the writer's thread; the box is the window's. A version someone else
        // wrote meanwhile was kept aside and is named.
        m_writer = std::make_unique<ShopperListWriter>(path, [this](const ShopperListWriter::Outcome &outcome) {
            // Copied out by value, because the outcome is only a reference for the length of this
            // callback.
            const FileError error = outcome.error;
            const QString outside = QFile::decodeName(outcome.outsideKeptAt);
            QMetaObject::invokeMethod(
                this, [this, error, outside] { saved(error, outside); }, Qt::QueuedConnection);
        });
    }
    if (loaded.problem) {
        QString text = QStringLiteral("购物清单文件 %1 无法读取：%2。\n")
                           .arg(path, FileErrorText::ofList(*loaded.problem));
        text += loaded.movedTo.isEmpty()
                    ? QStringLiteral("它也无法改名（%1），本次的清单不会保存。")
                          .arg(FileErrorText::of(loaded.moveProblem))
                    : QStringLiteral("它已改名为 %1，本次从空清单开始。").arg(loaded.movedTo);
        emit problem(text);
    }
    // The missing set is cleared, since no collection has yet been matched against the loaded
    // entries.
    m_list.assign(std::move(loaded.entries), now().toSecsSinceEpoch());
    m_missing.clear();
    // The watch learns each watched entry with the stock and name as saved in the file.
    for (const Entry &entry : m_list.entries()) {
        if (entry.watched)
            m_watch.watch(entry.address, entry.stock, entry.name);
    }
    emit listChanged();
}

std::optional<qint64> ShopperListController::startOf(const QByteArray &time, const QDateTime &now)
{
    // An empty time reads as midnight, which no offer meant.
    if (time.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<int> second = StartTimeReader::secondOfDay(time);
    if (!second)
        return std::nullopt;
    // A time of day names its moment nearest to now: "00:02" seen at 23:58 starts in four
    // minutes, "23:58" seen at 00:02 began four minutes ago, "10:00" seen at 13:00 three hours ago.
    constexpr qint64 HalfDay = 12 * 3600;
    const QTime clock = QTime::fromMSecsSinceStartOfDay(*second * 1000);
    const qint64 current = now.toSecsSinceEpoch();
    // At the edges: seen at 22:00, "10:00" lies exactly twelve hours back and stays today; seen at
    // 06:00, "18:00" lies exactly twelve hours ahead and becomes yesterday's 18:00.
    const qint64 today = QDateTime(now.date(), clock).toSecsSinceEpoch();
    if (today < current - HalfDay)
        return QDateTime(now.date().addDays(1), clock).toSecsSinceEpoch();
    if (today >= current + HalfDay)
        return QDateTime(now.date().addDays(-1), clock).toSecsSinceEpoch();
    return today;
}

// One clock reading serves both the nearest-moment choice and the comparison, so the two agree.
ShopperListController::Refusal ShopperListController::refusalOf(const QByteArray &time) const
{
    const QDateTime current = now();
    const std::optional<qint64> start = startOf(time, current);
    if (!start)
        return Refusal::NoStartTime;
    // In its start second the offer has begun: a reminder would come too late.
    if (*start <= current.toSecsSinceEpoch())
        return Refusal::Started;
    return Refusal::None;
}

// Only CannotKeep has a number, the list's MaxEntries limit. None gives an empty text.
QString ShopperListController::refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::NoStartTime:
        return QStringLiteral("没有开始时间，无法提醒");
    case Refusal::Started:
        return QStringLiteral("已经开始，无法提醒");
    case Refusal::CannotKeep:
        return QStringLiteral("购物清单已满（最多 %1 件），或这件商品的地址无法保存")
            .arg(ShopperList::MaxEntries);
    case Refusal::None:
        break;
    }
    return {};
}

ShopperListController::Refusal ShopperListController::setChosen(Entry offer, bool on)
{
    return setTimedFlag(std::move(offer), &Entry::chosen, on);
}

ShopperListController::Refusal ShopperListController::setOpensAtStart(Entry offer, bool on)
{
    return setTimedFlag(std::move(offer), &Entry::opensAtStart, on);
}

// A flag that asks for something at the offer's start, which has to lie ahead.
ShopperListController::Refusal ShopperListController::setTimedFlag(Entry offer, bool Entry::*flag, bool on)
{
    // Turning a flag off is never refused for its time. Turning it on stores the computed start in
    // the entry.
    if (on) {
        if (const Refusal refusal = refusalOf(offer.time); refusal != Refusal::None)
            return refusal;
        // refusalOf just returned None, so startOf found a start for this time.
        offer.start = *startOf(offer.time, now());
    }
    // A refused change emits the problem text and leaves the list, the missing set and the file
    // untouched.
    if (!setFlagOf(m_list, offer, flag, on)) {
        emit problem(refusalText(Refusal::CannotKeep) + QStringLiteral("。"));
        return Refusal::CannotKeep;
    }
    // The entry was just set from the given offer, so it leaves the set of entries the last
    // collection did not find.
    m_missing.remove(offer.address);
    changed();
    return Refusal::None;
}

// A watch has its use after the start too; a time that names no moment is kept a day from now.
void ShopperListController::setWatched(Entry offer, bool on)
{
    const QDateTime current = now();
    // When the time names no moment, the start becomes the current second.
    offer.start = startOf(offer.time, current).value_or(current.toSecsSinceEpoch());
    if (!m_list.setWatched(offer, on)) {
        emit problem(refusalText(Refusal::CannotKeep) + QStringLiteral("。"));
        return;
    }
    m_missing.remove(offer.address);
    // The watch follows the list only after the list has accepted the change.
    if (on)
        m_watch.watch(offer.address, offer.stock, offer.name);
    else
        m_watch.unwatch(offer.address);
    changed();
}

// Returns false for an unknown address, or for a flag already at the wanted value, so callers skip
// changed() and no write happens. The entry is copied first because setFlagOf changes the list
// that `kept` points into.
bool ShopperListController::setFlag(const QByteArray &address, bool Entry::*flag, bool on)
{
    const Entry *kept = m_list.find(address);
    if (!kept || (*kept).*flag == on)
        return false;
    const Entry entry = *kept;
    return setFlagOf(m_list, entry, flag, on);
}

// This checks the start already kept with the entry, not a fresh reading of its time. An unknown
// address goes on to setFlag, which returns false.
void ShopperListController::setOpensAtStart(const QByteArray &address, bool on)
{
    const Entry *kept = m_list.find(address);
    // Opening at a start that has passed could never come true.
    if (on && kept && kept->start <= now().toSecsSinceEpoch())
        return;
    if (setFlag(address, &Entry::opensAtStart, on))
        changed();
}

// Unlike setOpensAtStart, this reads the entry's time again through refusalOf, and an unknown
// address is turned away at once.
void ShopperListController::setChosen(const QByteArray &address, bool on)
{
    const Entry *kept = m_list.find(address);
    if (on && (!kept || refusalOf(kept->time) != Refusal::None))
        return;
    if (setFlag(address, &Entry::chosen, on))
        changed();
}

void ShopperListController::setWatched(const QByteArray &address, bool on)
{
    const Entry *kept = m_list.find(address);
    if (!kept)
        return;
    // Copied before setFlag, since the pointer into the list may not hold afterwards.
    const Entry entry = *kept;
    if (!setFlag(address, &Entry::watched, on))
        return;
    if (on)
        m_watch.watch(entry.address, entry.stock, entry.name);
    else
        m_watch.unwatch(entry.address);
    changed();
}

void ShopperListController::remove(const QByteArray &address)
{
    const Entry *kept = m_list.find(address);
    if (!kept)
        return;
    const Entry entry = *kept;
    // Each flag is cleared using the copy. The watch is dropped only when the entry was watched.
    m_list.setChosen(entry, false);
    m_list.setOpensAtStart(entry, false);
    m_list.setWatched(entry, false);
    if (entry.watched)
        m_watch.unwatch(address);
    m_missing.remove(address);
    changed();
}

void ShopperListController::keepStocks(const QHash<QByteArray, QByteArray> &stocks)
{
    bool any = false;
    // The setter is called before the ||, so every stock is set even after one has changed. One
    // write follows for the whole batch.
    for (auto it = stocks.cbegin(); it != stocks.cend(); ++it)
        any = m_list.setStock(it.key(), it.value()) || any;
    if (any)
        changed();
}

ShopperListController::Offers ShopperListController::offersOf(const ItemTable &table)
{
    Offers offers;
    // The first row for an address wins. Rows without an address are skipped.
    table.visitRows([&offers](quint64, const ItemTable::Cells &cells) {
        const QByteArray &address = cells[Column::ItemUrl];
        if (!address.isEmpty() && !offers.contains(address))
            offers.insert(address, cells);
    });
    return offers;
}

void ShopperListController::collected(Offers offers)
{
    // Queued, so the offers are applied on the controller's thread whichever thread calls this.
    QMetaObject::invokeMethod(
        this, [this, offers = std::move(offers)] { applyCollected(offers); }, Qt::QueuedConnection);
}

void ShopperListController::stocksRefreshed(Offers offers)
{
    QMetaObject::invokeMethod(
        this, [this, offers = std::move(offers)] { applyStocks(offers); }, Qt::QueuedConnection);
}

// Entries whose address is absent from the offers become the new missing set. If neither the
// fields nor that set changed, nothing is emitted. A change in the missing set alone emits
// listChanged without a write.
void ShopperListController::applyCollected(const Offers &offers)
{
    bool fields = false;
    QSet<QByteArray> missing;
    // Iterates over a copy, because update changes the list.
    const std::vector<Entry> entries = m_list.entries();
    for (const Entry &entry : entries) {
        const auto row = offers.constFind(entry.address);
        if (row == offers.cend())
            missing.insert(entry.address);
        else
            fields = update(entry, *row, false) || fields;
    }
    if (!fields && missing == m_missing)
        return;
    m_missing = std::move(missing);
    if (fields)
        changed();
    else
        emit listChanged();
}

// Only stocks are taken here, and entries absent from the offers are not counted as missing.
void ShopperListController::applyStocks(const Offers &offers)
{
    bool fields = false;
    const std::vector<Entry> entries = m_list.entries();
    for (const Entry &entry : entries) {
        if (const auto row = offers.constFind(entry.address); row != offers.cend())
            fields = update(entry, *row, true) || fields;
    }
    if (fields)
        changed();
}

// The entry takes its row's fields by setting again a flag it has, which keeps the offer's
// fields as given. A time that names no moment keeps the start the entry knew.
bool ShopperListController::update(const Entry &entry, const ItemTable::Cells &cells, bool stockOnly)
{
    Entry offer = entry;
    offer.stock = cells[Column::Stock];
    if (!stockOnly) {
        offer.name = cells[Column::Name];
        offer.price = cells[Column::Price];
        offer.time = cells[Column::StartTime];
        offer.start = startOf(offer.time, now()).value_or(entry.start);
    }
    // Chosen comes first, then watched, else opensAtStart. That flag is set true again, which
    // carries the new fields into the list.
    bool Entry::*flag = entry.chosen    ? &Entry::chosen
                        : entry.watched ? &Entry::watched
                                        : &Entry::opensAtStart;
    setFlagOf(m_list, offer, flag, true);
    const Entry *after = m_list.find(entry.address);
    // A change is reported only when the kept fields differ from before. A refused set leaves them
    // equal.
    return after && !sameFields(*after, entry);
}

void ShopperListController::changed()
{
    // Every change hands the writer the whole list.
    if (m_writer)
        m_writer->write(m_list.entries());
    emit listChanged();
}

// One box for a run of failed writes: the next write that succeeds ends it. The list stays in
// the window meanwhile, and each change tries again.
void ShopperListController::saved(const FileError &error, const QString &outsideKeptAt)
{
    // A version written by someone else is reported each time, whether or not the write itself
    // failed.
    if (!outsideKeptAt.isEmpty())
        emit problem(QStringLiteral("购物清单文件 %1 在本程序运行时被改动过：改动后的文件已改名为 "
                                    "%2，清单按本程序中的样子保存。")
                         .arg(m_path, outsideKeptAt));
    const bool ok = !error.failed();
    if (!ok && !m_saveFailed)
        emit problem(QStringLiteral("购物清单没有保存到 %1：%2。清单仍在本程序中，下次改动时再保存。")
                         .arg(m_path, FileErrorText::of(error)));
    m_saveFailed = !ok;
}

void ShopperListController::finish()
{
    // Waits up to five seconds. If the writer has not finished, the controller gives it up and
    // tells it to abandon, leaving m_writer empty.
    if (m_writer && !m_writer->finish(std::chrono::seconds(5)))
        m_writer.release()->abandon();
}
