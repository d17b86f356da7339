#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <optional>

class QDBusPendingCallWatcher;

// A desktop notification about one or more offers.
struct Notice
{
    QString title;
    QStringList lines; // the body, one line each
    // The offer the actions lead to: 查看 opens `address` in the browser (no such action unless
    // it is an http or https address); the notification itself brings the window back with row
    // `rowId` as the cursor row.
    QString address;
    quint64 rowId = 0;
};

// Hands notices to the desktop's notification service, where they stay in the desktop's list
// after the balloon has gone and are seen while the window sits in the tray.
//
// A notice sent with a replace key takes the place of the last notice sent with the same key
// (the reminder sends one key per minute, and one per collection for the offers it catches up,
// so their notifications do not stack). The last few keys are kept, so notices of two keys may
// take turns.
// The service is asked once for what it can do: a service without actions gets none, and one
// that reads markup gets the texts escaped. 查看 is offered only for a web address. Calls go
// out without waiting for the answer; without a session bus or a notification service nothing
// happens and nothing is reported.
class DesktopNotifier : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *IconName = "tessarine";
    static constexpr const char *ViewAction = "view";

    explicit DesktopNotifier(QObject *parent = nullptr);

    // The program's icon, sent with each notice as pixels: the theme's icon `IconName` exists
    // only once the program is installed.
    void setImage(const QImage &image);

    void notify(const Notice &notice, const QString &replaceKey = {});

signals:
    // The service answered a notification, or it could not be reached.
    void answered();
    // The user chose 查看 on a notification.
    void viewRequested(const QString &address);
    // The user clicked a notification itself.
    void rowRequested(quint64 rowId);

private slots:
    void onActionInvoked(uint id, const QString &action);

private:
    struct Keyed
    {
        QString key;
        uint id = 0;                       // the service's number for it, 0 until it answers
        bool pending = false;              // sent, not yet answered
        std::optional<Notice> replaceWith; // a notice that came in while it was on its way
    };
    struct Target
    {
        QString address;
        quint64 rowId = 0;
    };
    enum class Capabilities { Unknown, Asking, Known };

    void askCapabilities();
    Keyed &keyed(const QString &key);
    void send(const Notice &notice, const QString &key);
    void onAnswer(const QString &key, const Target &target, uint id);
    void remember(uint id, const Target &target);

    QVariant m_image; // the "image-data" hint; empty without an image
    Capabilities m_capabilities = Capabilities::Unknown;
    bool m_actions = false;
    bool m_markup = false;
    bool m_listening = false;
    std::deque<std::pair<Notice, QString>> m_waiting; // sent once the capabilities are known
    std::deque<Keyed> m_keyed;                        // the latest keys, the newest last
    QHash<uint, Target> m_targets;                    // what the actions of each shown notification lead to
    std::deque<uint> m_targetOrder;
};
