#include "shopperlist/ShopperList.h"

#include "core/Gbk.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Values a list of MaxEntries entries spells out, with room to spare: a file of many more
// (a million empty objects fit in a few megabytes) is refused before it is parsed, so parsing
// never holds more than a small tree.
constexpr qsizetype MaxTokens = qsizetype(ShopperList::MaxEntries) * 24 + 64;

bool hasControl(const QByteArray &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](char c) { return uchar(c) < 0x20 || c == 0x7f; });
}

// A text as it is kept: cut to MaxTextBytes, each byte that is no GBK character as the 0xFF that
// the file's U+FFFD reads back as, control characters as blanks.
QByteArray keptText(const QByteArray &text)
{
    QByteArray kept = gbkPrefix(text, ShopperList::MaxTextBytes);
    if (!isAscii(kept))
        kept = gbkPrefix(unicodeToGbk(gbkToUnicode(kept)), ShopperList::MaxTextBytes);
    for (char &c : kept) {
        if (uchar(c) < 0x20 || c == 0x7f)
            c = ' ';
    }
    return kept;
}

bool roundTrips(const QByteArray &gbk)
{
    return isAscii(gbk) || unicodeToGbk(gbkToUnicode(gbk)) == gbk;
}

bool tooManyTokens(const QByteArray &bytes)
{
    qsizetype tokens = 0;
    bool inString = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if ((c == ',' || c == ':' || c == '[' || c == '{') && ++tokens > MaxTokens) {
            return true;
        }
    }
    return false;
}

// A character GBK lacks (U+FFFD, as the list writes a byte that is no character) is kept as 0xFF,
// which is written as U+FFFD again. An address names the table's bytes: it holds only characters
// GBK has, or U+FFFD for 0xFF.
std::optional<QByteArray> textField(const QJsonObject &object, const char *key, qsizetype maxBytes,
                                    bool exact = false)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return QByteArray();
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    const QByteArray gbk = unicodeToGbk(text);
    if (gbk.size() > maxBytes || hasControl(gbk) || (exact && gbkToUnicode(gbk) != text))
        return std::nullopt;
    return gbk;
}

std::optional<ShopperList::Entry> entryOf(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    ShopperList::Entry entry;
    const auto address = textField(object, "address", ShopperList::MaxAddressBytes, true);
    const auto name = textField(object, "name", ShopperList::MaxTextBytes);
    const auto time = textField(object, "time", ShopperList::MaxTextBytes);
    const auto stock = textField(object, "stock", ShopperList::MaxTextBytes);
    const auto price = textField(object, "price", ShopperList::MaxTextBytes);
    const QJsonValue start = object.value(QLatin1String("start"));
    const QJsonValue remind = object.value(QLatin1String("remind"));
    const QJsonValue watch = object.value(QLatin1String("watch"));
    const QJsonValue open = object.value(QLatin1String("open"));
    const auto isFlag = [](const QJsonValue &flag) { return flag.isBool() || flag.isUndefined(); };
    if (!address || address->isEmpty() || !name || !time || !stock || !price || !start.isDouble() ||
        !isFlag(remind) || !isFlag(watch) || !isFlag(open))
        return std::nullopt;
    const double seconds = start.toDouble();
    // Within a few thousand years of now either way, and whole.
    if (!(seconds > -1e11 && seconds < 1e11) || seconds != double(qint64(seconds)))
        return std::nullopt;
    return ShopperList::Entry{*address,        *name,          *time,  *stock,       qint64(seconds),
                              remind.toBool(), watch.toBool(), *price, open.toBool()};
}

} // namespace

QString ShopperList::defaultPath()
{
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules say: it would name a
    // different list in each folder the program is started from.
    QString dataHome = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    if (!QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/tessarine/list.json");
}

bool ShopperList::canKeep(const QByteArray &address)
{
    return !address.isEmpty() && address.size() <= MaxAddressBytes && !hasControl(address) &&
           roundTrips(address);
}

std::optional<std::vector<ShopperList::Entry>> ShopperList::parse(const QByteArray &bytes, Problem *problem)
{
    const auto fail = [&](Problem::Kind kind, qint64 number) {
        if (problem)
            *problem = {kind, number};
        return std::nullopt;
    };
    if (bytes.size() > MaxFileBytes)
        return fail(Problem::TooLarge, MaxFileBytes >> 20);
    if (tooManyTokens(bytes))
        return fail(Problem::TooManyEntries, MaxEntries);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(Problem::NotJson, error.offset + 1);
    const QJsonObject root = document.object();
    if (!document.isObject() || !root.value(QLatin1String("version")).isDouble())
        return fail(Problem::NoVersion, 0);
    if (root.value(QLatin1String("version")).toDouble() != Version) {
        const double version = root.value(QLatin1String("version")).toDouble();
        // Any number may stand there; only one that fits is carried on as a number.
        return fail(Problem::OtherVersion, std::abs(version) < 1e15 ? qint64(version) : 0);
    }
    const QJsonValue offers = root.value(QLatin1String("offers"));
    if (!offers.isArray() || offers.toArray().size() > MaxEntries)
        return fail(Problem::NoOffers, MaxEntries);
    std::vector<Entry> entries;
    QSet<QByteArray> seen;
    for (const QJsonValue &value : offers.toArray()) {
        std::optional<Entry> entry = entryOf(value);
        if (!entry || seen.contains(entry->address))
            return fail(Problem::BadEntry, qint64(entries.size() + 1));
        seen.insert(entry->address);
        entries.push_back(std::move(*entry));
    }
    return entries;
}

QByteArray ShopperList::serialize(const std::vector<Entry> &entries)
{
    QJsonArray offers;
    for (const Entry &entry : entries) {
        offers.append(QJsonObject{{QStringLiteral("address"), gbkToUnicode(entry.address)},
                                  {QStringLiteral("name"), gbkToUnicode(entry.name)},
                                  {QStringLiteral("time"), gbkToUnicode(entry.time)},
                                  {QStringLiteral("start"), double(entry.start)},
                                  {QStringLiteral("remind"), entry.chosen},
                                  {QStringLiteral("watch"), entry.watched},
                                  {QStringLiteral("open"), entry.opensAtStart},
                                  {QStringLiteral("stock"), gbkToUnicode(entry.stock)},
                                  {QStringLiteral("price"), gbkToUnicode(entry.price)}});
    }
    return QJsonDocument(
               QJsonObject{{QStringLiteral("version"), Version}, {QStringLiteral("offers"), offers}})
        .toJson(QJsonDocument::Indented);
}

std::optional<std::vector<ShopperList::Entry>> ShopperList::read(const QString &path, Problem *problem)
{
    const auto fail = [&](Problem::Kind kind, int error = 0) {
        if (problem)
            *problem = {kind, 0, error};
        return std::nullopt;
    };
    const QByteArray local = QFile::encodeName(path);
    struct stat info
    {
    };
    if (lstat(local.constData(), &info) != 0 && errno == ENOENT)
        return std::vector<Entry>();
    // Not opened unless a regular file: a FIFO would hold the read, a device may act on an open.
    if (stat(local.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return fail(Problem::NotAFile);
    const int fd = open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(Problem::CannotOpen, errno);
    // A FIFO put in its place since is not read either.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return fail(Problem::NotAFile);
    }
    // One byte past the bound is enough to know the file is too large, however large it is.
    QByteArray bytes;
    char buffer[65536];
    while (bytes.size() <= MaxFileBytes) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            const int error = errno;
            close(fd);
            return fail(Problem::CannotRead, error);
        }
        bytes.append(buffer, count);
    }
    close(fd);
    return parse(bytes, problem);
}

void ShopperList::assign(std::vector<Entry> entries, qint64 now)
{
    std::erase_if(entries, [now](const Entry &entry) { return entry.start < now - KeptAfterStart; });
    m_entries = std::move(entries);
}

const ShopperList::Entry *ShopperList::find(const QByteArray &address) const
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const Entry &entry) { return entry.address == address; });
    return found == m_entries.end() ? nullptr : &*found;
}

bool ShopperList::setChosen(const Entry &offer, bool on)
{
    return setFlag(offer, &Entry::chosen, on);
}

bool ShopperList::setWatched(const Entry &offer, bool on)
{
    return setFlag(offer, &Entry::watched, on);
}

bool ShopperList::setOpensAtStart(const Entry &offer, bool on)
{
    return setFlag(offer, &Entry::opensAtStart, on);
}

bool ShopperList::setFlag(const Entry &offer, bool Entry::*flag, bool on)
{
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [&](const Entry &entry) { return entry.address == offer.address; });
    if (found == m_entries.end()) {
        if (!on)
            return true;
        if (!canKeep(offer.address) || m_entries.size() >= std::size_t(MaxEntries))
            return false;
        Entry entry{offer.address, keptText(offer.name), keptText(offer.time), keptText(offer.stock),
                    offer.start};
        entry.price = keptText(offer.price);
        entry.*flag = true;
        m_entries.push_back(std::move(entry));
        return true;
    }
    if (on) {
        // The offer as the table shows it now: the restock watch compares with this stock.
        found->name = keptText(offer.name);
        found->time = keptText(offer.time);
        found->stock = keptText(offer.stock);
        found->price = keptText(offer.price);
        found->start = offer.start;
    }
    (*found).*flag = on;
    if (!found->chosen && !found->watched && !found->opensAtStart)
        m_entries.erase(found);
    return true;
}

bool ShopperList::setStock(const QByteArray &address, const QByteArray &stock)
{
    const QByteArray kept = keptText(stock);
    for (Entry &entry : m_entries) {
        if (entry.address == address && entry.watched && entry.stock != kept) {
            entry.stock = kept;
            return true;
        }
    }
    return false;
}

QSet<QByteArray> ShopperList::chosenAddresses() const
{
    return addressesWith(&Entry::chosen);
}

QSet<QByteArray> ShopperList::watchedAddresses() const
{
    return addressesWith(&Entry::watched);
}

QSet<QByteArray> ShopperList::openingAddresses() const
{
    return addressesWith(&Entry::opensAtStart);
}

QSet<QByteArray> ShopperList::addressesWith(bool Entry::*flag) const
{
    QSet<QByteArray> addresses;
    for (const Entry &entry : m_entries) {
        if (entry.*flag)
            addresses.insert(entry.address);
    }
    return addresses;
}
