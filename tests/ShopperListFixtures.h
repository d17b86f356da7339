#pragma once

#include "shopperlist/ShopperList.h"
#include "shopperlist/ShopperListFile.h"

#include <QFile>
#include <QMetaType>
#include <QTemporaryDir>

#include <mutex>
#include <utility>
#include <vector>

// What the tests of the list and of its file share: lists spelt out, files read and written,
// a folder to keep them in, and what a writer reports.

// What the list asks for an offer, as a test's data column.
enum Asked { Chosen = 1, Opens = 2, ChosenAndOpens = 3, Watched = 4 };
Q_DECLARE_METATYPE(Asked)

inline QByteArray listOf(const QByteArray &offers)
{
    return R"({"version": 1, "offers": [)" + offers + "]}";
}

inline QByteArray offer(const QByteArray &address, const QByteArray &more = {})
{
    return R"({"address": ")" + address +
           R"(", "name": "n", "time": "10:00", "start": 1402020000, "remind": true)" + more + "}";
}

inline QByteArray manyEmptyOffers(int count)
{
    QByteArray offers;
    offers.reserve(count * 3);
    for (int i = 0; i < count; ++i)
        offers += i ? ",{}" : "{}";
    return listOf(offers);
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A folder an ordinary user may enter, with `list.json` in it.
struct Folder
{
    Folder()
    {
        QFile::setPermissions(top.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther);
    }
    QString path(const QString &name = QStringLiteral("list.json")) const { return top.filePath(name); }
    QTemporaryDir top;
};

// What a writer reports, kept until the test reads it.
struct Outcomes
{
    ShopperListWriter::Done done()
    {
        return [this](const ShopperListWriter::Outcome &outcome) {
            std::lock_guard lock(mutex);
            all.push_back(outcome);
        };
    }
    std::vector<ShopperListWriter::Outcome> taken()
    {
        std::lock_guard lock(mutex);
        return std::exchange(all, {});
    }
    std::mutex mutex;
    std::vector<ShopperListWriter::Outcome> all;
};

inline std::vector<ShopperList::Entry> oneOffer(const QByteArray &address = "http://a/")
{
    ShopperList list;
    list.setChosen({address, "n", "10:00", "1", 5}, true);
    return list.entries();
}
