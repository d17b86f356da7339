#pragma once

#include "core/ItemTable.h"
#include "shopperlist/ShopperList.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class Clock;
struct FileError;
class RestockWatch;
class ShopperListWriter;

// The shopper's list as the window keeps it: the entries, their file (written on a thread of its
// own at each change), the restock watch of the watched offers, and the entries kept true to the
// table after each completed collection and stock refresh. The row menu, the list window and the
// alerts read it here and change it only through it; each change is told by listChanged().
class ShopperListController : public QObject
{
    Q_OBJECT

public:
    // The rows of a table by item address, the first row of each address: what a completed job
    // leaves, read on the job's thread.
    using Offers = QHash<QByteArray, ItemTable::Cells>;

    // Why 提醒我 is not taken.
    enum class Refusal { None, NoStartTime, Started, CannotKeep };

    ShopperListController(RestockWatch &watch, QObject *parent = nullptr);
    ~ShopperListController() override;

    // Reads the list from `path` and keeps it there from now on; an unreadable file is moved
    // aside and problem() says so. Without it the list lives as long as the controller.
    void keepIn(const QString &path);
    QString path() const { return m_path; }
    const ShopperList &list() const { return m_list; }

    // Where "now" is read: the reminder's clock, which tests and benchmarks fix.
    void setClock(const Clock &clock) { m_clock = &clock; }
    QDateTime now() const;

    // The offer's start, in seconds since the epoch: the moment its time of day names that lies
    // nearest to `now` (at most 12 hours before it, less than 12 hours after), or nothing when
    // its time text names no moment.
    static std::optional<qint64> startOf(const QByteArray &time, const QDateTime &now);
    // Whether 提醒我 on an offer of this time text can come true now.
    Refusal refusalOf(const QByteArray &time) const;
    static QString refusalText(Refusal refusal);

    // The row menu's choices; `offer` carries its row's bytes (address, name, time, price, stock).
    Refusal setChosen(ShopperList::Entry offer, bool on);
    Refusal setOpensAtStart(ShopperList::Entry offer, bool on);
    void setWatched(ShopperList::Entry offer, bool on);
    // The list window's: 到点打开, 取消提醒, 取消关注 and Delete, by address.
    void setOpensAtStart(const QByteArray &address, bool on);
    void setChosen(const QByteArray &address, bool on);
    void setWatched(const QByteArray &address, bool on);
    void remove(const QByteArray &address);

    // After a round of the restock watch: the stocks it learnt are kept for the next start.
    void keepStocks(const QHash<QByteArray, QByteArray> &stocks);

    // Any thread: the table's rows by address, read in one step.
    static Offers offersOf(const ItemTable &table);
    // Any thread, after a collection that read the whole marketplace: each entry whose address
    // `offers` holds takes that row's name, price, time and stock; the others are marked as not
    // found by this collection.
    void collected(Offers offers);
    // Any thread, after a completed stock refresh: each entry in `offers` takes its row's stock.
    void stocksRefreshed(Offers offers);
    // Whether the last completed collection did not find this entry's offer.
    bool isMissing(const QByteArray &address) const { return m_missing.contains(address); }

    // Waits at most 5 s for the last change to reach the disk; a disk that does not answer is
    // left to finish alone while the program ends (the file is replaced atomically).
    void finish();

signals:
    // Once for each change of the entries, their fields or their missing marks.
    void listChanged();
    // A sentence for a box: a file that could not be read or written, a list that is full.
    void problem(const QString &text);

private:
    void applyCollected(const Offers &offers);
    void applyStocks(const Offers &offers);
    bool update(const ShopperList::Entry &entry, const ItemTable::Cells &cells, bool stockOnly);
    bool setFlag(const QByteArray &address, bool ShopperList::Entry::*flag, bool on);
    Refusal setTimedFlag(ShopperList::Entry offer, bool ShopperList::Entry::*flag, bool on);
    void changed();
    void saved(const FileError &error, const QString &outsideKeptAt);

    RestockWatch &m_watch;
    const Clock *m_clock;
    QString m_path;
    ShopperList m_list;
    std::unique_ptr<ShopperListWriter> m_writer; // none: the list is not kept in a file
    QSet<QByteArray> m_missing;
    bool m_saveFailed = false;
};
