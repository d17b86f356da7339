#include "ui/AlertCenter.h"

#include "core/Gbk.h"
#include "ui/BalloonTip.h"
#include "ui/BrowserOpener.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"
#include "ui/ReminderText.h"
#include "ui/SoundPlayer.h"
#include "ui/TrayControl.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// The start time, name and price of each offer, as the cells of its row, while fewer than
// `limit` are listed.
void listOffers(std::vector<ItemTable::Cells> &listed, const std::vector<ReminderClock::Offer> &offers,
                std::size_t limit)
{
    for (std::size_t i = 0; i < offers.size() && listed.size() < limit; ++i) {
        ItemTable::Cells &cells = listed.emplace_back();
        cells[Column::StartTime] = offers[i].time;
        cells[Column::Name] = offers[i].name;
        cells[Column::Price] = offers[i].price;
    }
}

} // namespace

AlertCenter::AlertCenter(QWidget *window, ItemTable &table, ItemGrid *grid, QString programFolder)
    : QObject(window), m_window(window), m_table(table), m_grid(grid),
      m_soundPath(programFolder + QStringLiteral("/sound.mp3")), m_sound(new SoundPlayer(this)),
      m_balloon(new BalloonTip(window)), m_notifier(new DesktopNotifier(this))
{
    m_balloon->setObjectName("气球提示框1");
    m_notifier->setImage(window->windowIcon().pixmap(QSize(64, 64), 1.0).toImage());
    connect(m_notifier, &DesktopNotifier::viewRequested, this,
            [](const QString &address) { openInBrowser(address); });
    connect(m_notifier, &DesktopNotifier::rowRequested, this, &AlertCenter::showRow);
}

void AlertCenter::ring(const QString &balloonText)
{
    m_sound->play(m_soundPath);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    m_balloon->showMessage(balloonText, QPoint(screen.width(), screen.height() - 20));
}

void AlertCenter::notify(const Notice &notice, const QString &replaceKey)
{
    m_notifier->notify(notice, replaceKey);
}

void AlertCenter::remind(const std::vector<ReminderClock::Offer> &offers, const QDateTime &now,
                         quint64 collection)
{
    std::vector<ReminderClock::Offer> onTime, caughtUp;
    for (const ReminderClock::Offer &offer : offers)
        (offer.caughtUp ? caughtUp : onTime).push_back(offer);
    bool rings = false;
    if (!onTime.empty()) {
        const QDateTime minute = now.addSecs(-now.time().second());
        gather(m_reminded, minute.toString(Qt::ISODate), QString::fromUtf8("秒杀提醒"), onTime);
        rings = true;
    }
    // A collection's rows come in over many ticks: they ring and notify as one.
    if (!caughtUp.empty())
        rings = gather(m_caughtUp, QStringLiteral("collection %1").arg(collection),
                       QString::fromUtf8("秒杀提醒：刚收集到的商品"), caughtUp) ||
                rings;
    if (rings)
        ring(gbkToUnicode(ReminderText::balloon()));
}

// Adds the offers to the notification of `key`, starting a new one for a new key (true then),
// and sends it.
bool AlertCenter::gather(Reminded &reminded, const QString &key, const QString &title,
                         const std::vector<ReminderClock::Offer> &offers)
{
    const bool started = key != reminded.key;
    if (started) {
        const ReminderClock::Offer &first = offers.front();
        reminded = {key, {}, 0, Notice{title, {}, gbkToUnicode(first.address), first.rowId}};
    }
    listOffers(reminded.listed, offers, ListedOffers);
    reminded.count += qsizetype(offers.size());
    reminded.notice.lines = offerLines(reminded.listed, reminded.count);
    notify(reminded.notice, key);
    return started;
}

void AlertCenter::announceStart(const std::vector<ReminderClock::Offer> &offers)
{
    m_sound->play(m_soundPath);
    std::vector<ItemTable::Cells> listed;
    listOffers(listed, offers, ListedOffers);
    const ReminderClock::Offer &first = offers.front();
    // The names go into the lines, which are sent as plain text: a summary may be read as markup.
    QString title = QString::fromUtf8("秒杀已开始");
    if (offers.size() > 1)
        title += QString::fromUtf8("：%1 件").arg(offers.size());
    notify({title, offerLines(listed, qsizetype(offers.size())), gbkToUnicode(first.address), first.rowId});
}

QStringList AlertCenter::offerLines(const std::vector<ItemTable::Cells> &offers, qsizetype total)
{
    // A notification shows a line's first few dozen characters: a cell of any length is
    // cut before it is decoded.
    constexpr qsizetype Shown = 160;
    QStringList lines;
    for (std::size_t i = 0; i < offers.size() && i < ListedOffers; ++i) {
        const ItemTable::Cells &cells = offers[i];
        lines.append(gbkToUnicode(cells[Column::StartTime].left(Shown) + "  " +
                                  cells[Column::Name].left(Shown) + "  " + cells[Column::Price].left(Shown)));
    }
    if (total < 0)
        total = qsizetype(offers.size());
    if (total > ListedOffers)
        lines.append(QString::fromUtf8("等 %1 件").arg(total));
    return lines;
}

Notice AlertCenter::restockNotice(const std::vector<ItemTable::Cells> &offers, quint64 firstRowId)
{
    QStringList lines = offerLines(offers);
    for (std::size_t i = 0; i < offers.size() && i < ListedOffers; ++i)
        lines[qsizetype(i)] += QStringLiteral("  ") + stockText(offers[i][Column::Stock]);
    return {QString::fromUtf8("补货提醒"), lines, gbkToUnicode(offers.front()[Column::ItemUrl]), firstRowId};
}

QString AlertCenter::stockText(const QByteArray &stock)
{
    // A stock is a number; a page's text of any length is cut first.
    return QString::fromUtf8("库存 ") + gbkToUnicode(stock.left(32));
}

void AlertCenter::showRow(quint64 rowId)
{
    auto *tray = m_window->findChild<TrayControl *>();
    if (m_window->isHidden() && tray)
        tray->restoreFromTray();
    else if (m_window->isMinimized())
        m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
    const int row = m_table.rowOf(rowId);
    if (row < 1 || row > m_grid->itemModel()->rowCount())
        return;
    const int column = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : 1;
    const QModelIndex index = m_grid->itemModel()->index(row - 1, std::max(column, 1));
    m_grid->setCurrentIndex(index);
    m_grid->scrollTo(index);
}
