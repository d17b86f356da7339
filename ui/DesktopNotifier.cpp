#include "ui/DesktopNotifier.h"

#include "ui/BrowserOpener.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>

#include <algorithm>
#include <utility>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString DefaultAction = QStringLiteral("default");

// A name taken from a page may be of any length and hold anything: each line stays one short line.
constexpr int MaxLineLength = 80;
// Notices whose actions are remembered, the latest ones: the desktop's list keeps few more.
constexpr int RememberedTargets = 64;
// Notices held while the service is first asked what it can do.
constexpr int MaxWaiting = 16;
// Replace keys remembered: a minute's reminder and a collection's at once, and a few before them.
constexpr std::size_t MaxKeys = 8;

QString oneLine(const QString &text)
{
    QString line = text.left(MaxLineLength + 1);
    for (QChar &c : line) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    if (line.size() > MaxLineLength)
        line = line.left(MaxLineLength - 1) + QChar(0x2026);
    return line;
}

} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent) : QObject(parent) {}

// The notification protocol's raw image: width, height, row stride, alpha, bits per sample,
// channels and the RGBA bytes.
void DesktopNotifier::setImage(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888);
    QDBusArgument data;
    data.beginStructure();
    data << pixels.width() << pixels.height() << int(pixels.bytesPerLine()) << true << 8 << 4
         << QByteArray(reinterpret_cast<const char *>(pixels.constBits()), pixels.sizeInBytes());
    data.endStructure();
    m_image = pixels.isNull() ? QVariant() : QVariant::fromValue(data);
}

void DesktopNotifier::notify(const Notice &notice, const QString &replaceKey)
{
    if (m_capabilities != Capabilities::Known) {
        if (m_waiting.size() == MaxWaiting)
            m_waiting.pop_front();
        m_waiting.emplace_back(notice, replaceKey);
        askCapabilities();
        return;
    }
    if (!replaceKey.isEmpty()) {
        Keyed &last = keyed(replaceKey);
        if (last.pending) {
            last.replaceWith = notice; // replaced once its number is known
            return;
        }
    }
    send(notice, replaceKey);
}

DesktopNotifier::Keyed &DesktopNotifier::keyed(const QString &key)
{
    const auto found =
        std::find_if(m_keyed.begin(), m_keyed.end(), [&](const Keyed &k) { return k.key == key; });
    if (found != m_keyed.end())
        return *found;
    if (m_keyed.size() == MaxKeys)
        m_keyed.pop_front();
    Keyed &added = m_keyed.emplace_back();
    added.key = key;
    return added;
}

// The bus is reached on the first notice only: a window that never alerts never connects.
void DesktopNotifier::askCapabilities()
{
    if (m_capabilities == Capabilities::Asking)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        for (std::size_t i = 0; i < m_waiting.size(); ++i)
            emit answered();
        m_waiting.clear();
        return;
    }
    if (!m_listening) {
        bus.connect(Service, Path, Service, QStringLiteral("ActionInvoked"), this,
                    SLOT(onActionInvoked(uint, QString)));
        m_listening = true;
    }
    m_capabilities = Capabilities::Asking;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *watcher) {
        const QDBusPendingReply<QStringList> reply = *watcher;
        watcher->deleteLater();
        // Without an answer the service is asked again with the next notice: it may start later.
        m_capabilities = reply.isValid() ? Capabilities::Known : Capabilities::Unknown;
        const QStringList capabilities = reply.isValid() ? reply.value() : QStringList();
        m_actions = capabilities.contains(QStringLiteral("actions"));
        m_markup = capabilities.contains(QStringLiteral("body-markup"));
        auto waiting = std::exchange(m_waiting, {});
        if (m_capabilities != Capabilities::Known) {
            for (std::size_t i = 0; i < waiting.size(); ++i)
                emit answered();
            return;
        }
        for (const auto &[notice, key] : waiting)
            notify(notice, key);
    });
}

void DesktopNotifier::send(const Notice &notice, const QString &key)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QStringList body;
    for (const QString &line : notice.lines)
        body.append(m_markup ? oneLine(line).toHtmlEscaped() : oneLine(line));
    QStringList actions;
    if (m_actions) {
        actions << DefaultAction << QString::fromUtf8("显示窗口");
        // Only a web address opens: 查看 on any other would do nothing.
        if (isWebAddress(notice.address))
            actions << QString::fromLatin1(ViewAction) << QString::fromUtf8("查看");
    }
    QVariantMap hints;
    if (!QGuiApplication::desktopFileName().isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
    if (m_image.isValid())
        hints.insert(QStringLiteral("image-data"), m_image);
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    uint replaces = 0;
    if (!key.isEmpty()) {
        Keyed &last = keyed(key);
        replaces = last.id;
        last.pending = true;
    }
    // The summary is the program's own text, never a page's: services may read markup in it.
    call << QStringLiteral("Tessarine") << replaces << QString::fromLatin1(IconName) << oneLine(notice.title)
         << body.join(QLatin1Char('\n')) << actions << hints << -1;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, key, target = Target{notice.address, notice.rowId}](QDBusPendingCallWatcher *watcher) {
                const QDBusPendingReply<uint> reply = *watcher;
                watcher->deleteLater();
                onAnswer(key, target, reply.isValid() ? reply.value() : 0);
            });
}

void DesktopNotifier::onAnswer(const QString &key, const Target &target, uint id)
{
    if (id != 0)
        remember(id, target);
    const auto found =
        std::find_if(m_keyed.begin(), m_keyed.end(), [&](const Keyed &k) { return k.key == key; });
    if (!key.isEmpty() && found != m_keyed.end()) {
        found->pending = false;
        found->id = id;
        if (found->replaceWith)
            send(*std::exchange(found->replaceWith, std::nullopt), key);
    }
    emit answered();
}

void DesktopNotifier::remember(uint id, const Target &target)
{
    // A replaced notice keeps its number: its actions now lead to the replacement.
    if (!m_targets.contains(id))
        m_targetOrder.push_back(id);
    m_targets.insert(id, target);
    while (m_targetOrder.size() > RememberedTargets) {
        m_targets.remove(m_targetOrder.front());
        m_targetOrder.pop_front();
    }
}

void DesktopNotifier::onActionInvoked(uint id, const QString &action)
{
    const auto found = m_targets.constFind(id);
    if (found == m_targets.constEnd())
        return; // another program's notification, or one long gone
    if (action == QLatin1String(ViewAction))
        emit viewRequested(found->address);
    else if (action == DefaultAction)
        emit rowRequested(found->rowId);
}
