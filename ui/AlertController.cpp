#include "ui/AlertController.h"

#include "core/Gbk.h"
#include "reminder/ReminderClock.h"
#include "shopperlist/ShopperList.h"
#include "ui/AlertCenter.h"
#include "ui/BrowserOpener.h"
#include "ui/ReminderText.h"
#include "ui/TrayControl.h"

#include <QWidget>

namespace {

// A balloon shows a name's first few dozen characters: a name of any length is cut first.
constexpr qsizetype ShownNameBytes = 160;

QByteArrayList field(const std::vector<ReminderClock::Offer> &offers,
                     QByteArray ReminderClock::Offer::*member)
{
    QByteArrayList texts;
    for (const ReminderClock::Offer &offer : offers)
        texts.append(offer.*member);
    return texts;
}

} // namespace

AlertController::AlertController(ReminderClock &reminder, AlertCenter *alerts, const ShopperList &list,
                                 TrayControl *tray, QWidget *window)
    : QObject(window), m_reminder(reminder), m_alerts(alerts), m_list(list), m_tray(tray), m_window(window)
{
}

void AlertController::tick(bool reminderOn)
{
    m_reminder.setOpening(m_list.openingAddresses());
    const ReminderClock::Tick tick = m_reminder.tick(reminderOn);
    emit clockTextChanged(ReminderText::clock(tick.now));
    if (m_tray && !m_window->isVisible())
        m_tray->showNextStart(m_reminder.nextStart(tick.now));
    // The pages first: the shopper wants to be on them at 0 s.
    for (const ReminderClock::Offer &offer : tick.opens)
        openInBrowser(gbkToUnicode(offer.address));
    if (!tick.alerts.empty()) {
        m_alerts->remind(tick.alerts, tick.now, tick.collection);
        emit alerted(field(tick.alerts, &ReminderClock::Offer::time));
    }
    if (!tick.starts.empty()) {
        m_alerts->announceStart(tick.starts);
        emit startAnnounced(field(tick.starts, &ReminderClock::Offer::name));
    }
}

// The reminder's sound, a balloon naming the offer and its stock, and a notification listing
// every offer of the round whose 查看 opens the first one's page.
void AlertController::restock(const std::vector<RestockWatch::Restock> &restocks)
{
    if (restocks.empty())
        return;
    QByteArrayList names;
    std::vector<ItemTable::Cells> offers;
    for (const RestockWatch::Restock &restock : restocks) {
        names << restock.cells[Column::Name];
        offers.push_back(restock.cells);
    }
    QString text = gbkToUnicode(GBK("补货：") + gbkPrefix(names.first(), ShownNameBytes)) +
                   QStringLiteral("（") + AlertCenter::stockText(offers.front()[Column::Stock]) +
                   QStringLiteral("）");
    if (names.size() > 1)
        text += QString::fromUtf8(" 等 %1 件").arg(names.size());
    m_alerts->ring(text);
    m_alerts->notify(AlertCenter::restockNotice(offers, restocks.front().rowId));
    emit restockAlerted(names);
}
