#pragma once

#include "core/ItemTable.h"
#include "reminder/ReminderClock.h"
#include "ui/DesktopNotifier.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class BalloonTip;
class ItemGrid;
class SoundPlayer;
class QWidget;

// What the user is given when offers want attention: the sound, the balloon and the desktop
// notification, and where the notification's actions lead. 查看 opens the offer's item page as
// 查看物品 does; a click on the notification brings the window back (from the tray too) with the
// offer's row as the cursor row, its details in the panel. Everything here runs on the window
// thread.
//
//     alerts->ring(gbkToUnicode(GBK("补货：") + name));
//     alerts->notify({title, AlertCenter::offerLines({cells}), gbkToUnicode(cells[Column::ItemUrl]), rowId});
class AlertCenter : public QObject
{
    Q_OBJECT

public:
    // Offers a notice names one line each; more are counted in one last line.
    static constexpr int ListedOffers = 5;

    AlertCenter(QWidget *window, ItemTable &table, ItemGrid *grid, QString programFolder);

    // Plays sound.mp3 from the program's folder (restarting a sound still playing) and shows
    // the balloon 气球提示框1 with `text`, its tail at the bottom right corner of the primary
    // screen, 20 pixels above the bottom edge.
    void ring(const QString &balloonText);
    // Sends a desktop notification; see DesktopNotifier::notify.
    void notify(const Notice &notice, const QString &replaceKey = {});

    // The reminder's alert at `now`: the sound, the balloon with its fixed text, and one
    // notification a minute that names every offer alerted in that minute. Offers caught up
    // (collected after their alert second) go into one notification for their collection
    // `collection`, updated in place as its rows come in, and ring once for it.
    void remind(const std::vector<ReminderClock::Offer> &offers, const QDateTime &now,
                quint64 collection = 0);
    // Chosen offers starting now: the sound and a notification "秒杀已开始" naming them, whose 查看
    // opens the first one's page.
    void announceStart(const std::vector<ReminderClock::Offer> &offers);

    // One line per offer, start time, name and price, for at most ListedOffers offers; then
    // "等 N 件" with the number of all offers, `total` (offers.size() when not given).
    static QStringList offerLines(const std::vector<ItemTable::Cells> &offers, qsizetype total = -1);

    // The notification of a restock round: its title says what happened, its lines name the
    // offers (each once) with their new stock ("库存 15"); 查看 opens the first offer, of row
    // identity `firstRowId`.
    static Notice restockNotice(const std::vector<ItemTable::Cells> &offers, quint64 firstRowId);
    // "库存 15": a stock as the restock alert words it.
    static QString stockText(const QByteArray &stock);

    // Brings the window back with the row of identity `rowId` as the cursor row; a row no longer
    // in the table leaves the cursor where it is.
    void showRow(quint64 rowId);

    DesktopNotifier *notifier() const { return m_notifier; }
    BalloonTip *balloon() const { return m_balloon; }
    SoundPlayer *sound() const { return m_sound; }

private:
    QWidget *m_window;
    ItemTable &m_table;
    ItemGrid *m_grid;
    const QString m_soundPath;
    SoundPlayer *m_sound;
    BalloonTip *m_balloon;
    DesktopNotifier *m_notifier;
    // The offers of one notification updated in place, under its replace key.
    struct Reminded
    {
        QString key;
        std::vector<ItemTable::Cells> listed; // the first ListedOffers
        qsizetype count = 0;
        Notice notice;
    };
    bool gather(Reminded &reminded, const QString &key, const QString &title,
                const std::vector<ReminderClock::Offer> &offers);
    Reminded m_reminded;
    Reminded m_caughtUp;
};
