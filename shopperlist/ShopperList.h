#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// The shopper's own list: offers chosen for a reminder (提醒我) and offers watched for restock
// (关注补货), by item address. It is the shopper's data, kept in one JSON file under
// $XDG_DATA_HOME/tessarine/ so that it outlives the program:
//
//     {"version": 1, "offers": [{"address": "http://…/item/1.htm", "name": "…", "time": "10:00",
//       "start": 1797472800, "remind": true, "watch": false, "open": false, "stock": "0",
//       "price": "9.90"}]}
//
// Texts are GBK in memory and UTF-8 in the file, where a byte that is no GBK character is kept as
// 0xFF and written as U+FFFD, and U+FFFD or another character GBK lacks in a name, time, stock
// or price reads back as 0xFF; "start" is the offer's start in seconds since
// the epoch (or when it was chosen, for a time that names no moment). "open" (到点打开) and
// "price" came later: a file without them reads as one with false and "". The list holds only what
// it can write and read back unchanged, and never more than its bounds, so a file it wrote is
// always one it reads; anything else is taken for a damaged file.
class ShopperList
{
public:
    struct Entry
    {
        QByteArray address = {};
        QByteArray name = {};
        QByteArray time = {};  // the start time text, column 0
        QByteArray stock = {}; // the stock the restock watch last knew
        qint64 start = 0;
        bool chosen = false;
        bool watched = false;
        QByteArray price = {};
        bool opensAtStart = false; // 到点打开: its page opens in the browser at its start second
    };

    static constexpr int Version = 1;
    static constexpr qint64 MaxFileBytes = 8 << 20;
    static constexpr int MaxEntries = 1000;
    static constexpr qsizetype MaxAddressBytes = 2048;
    static constexpr qsizetype MaxTextBytes = 256; // names, times and stocks are kept cut to this
    // An entry stays this long after its offer started.
    static constexpr qint64 KeptAfterStart = 24 * 3600;

    // $XDG_DATA_HOME/tessarine/list.json (~/.local/share/tessarine/list.json by default, and
    // when XDG_DATA_HOME is not an absolute path).
    static QString defaultPath();

    // Whether an offer with this address can be kept: not empty, not too long, no control
    // characters, and the same bytes once written out and read back.
    static bool canKeep(const QByteArray &address);

    // Why a file is no list, for a caller that words it in its own language.
    struct Problem
    {
        enum Kind {
            TooLarge,
            TooManyEntries,
            NotJson,
            NoVersion,
            OtherVersion,
            NoOffers,
            BadEntry,
            NotAFile,
            CannotOpen,
            CannotRead
        };
        Kind kind = NotJson;
        qint64 number = 0; // the bound, the byte, the version or the entry it names
        int error = 0;     // the errno of CannotOpen and CannotRead
    };

    // The file's content, or nothing and why (in `problem`) when it is no list.
    static std::optional<std::vector<Entry>> parse(const QByteArray &bytes, Problem *problem = nullptr);
    static QByteArray serialize(const std::vector<Entry> &entries);
    // Reads the file at `path` without changing anything; a missing file is an empty list.
    static std::optional<std::vector<Entry>> read(const QString &path, Problem *problem = nullptr);

    const std::vector<Entry> &entries() const { return m_entries; }
    // Takes what was read, leaving out the entries whose offer started more than
    // KeptAfterStart before `now` (seconds since the epoch).
    void assign(std::vector<Entry> entries, qint64 now);

    const Entry *find(const QByteArray &address) const;
    // Sets or clears the flag of the offer `offer.address` names, taking its other fields from
    // `offer` when a flag is set; an entry with neither flag goes. False, and nothing changed, when
    // the address cannot be kept or the list is full.
    bool setChosen(const Entry &offer, bool on);
    bool setWatched(const Entry &offer, bool on);
    bool setOpensAtStart(const Entry &offer, bool on);
    // True when the stock known for a watched offer changed.
    bool setStock(const QByteArray &address, const QByteArray &stock);

    QSet<QByteArray> chosenAddresses() const;
    QSet<QByteArray> watchedAddresses() const;
    QSet<QByteArray> openingAddresses() const;

private:
    bool setFlag(const Entry &offer, bool Entry::*flag, bool on);
    QSet<QByteArray> addressesWith(bool Entry::*flag) const;

    std::vector<Entry> m_entries; // in the order they were added
};
