// The shopper's list in the window: offers chosen for a reminder and offers watched for restock,
// marked in the grid, told to the reminder and the restock watch, and kept in the list's file.
#include "core/Gbk.h"
#include "reminder/ReminderClock.h"
#include "reminder/StartTimeReader.h"
#include "shopperlist/ShopperListFile.h"
#include "ui/FileErrorText.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowPort.h"

#include <QFile>

namespace {

QByteArray gbk(const QString &text)
{
    return unicodeToGbk(text);
}

// The offer's start today, in seconds since the epoch; for a time that names no moment, now, so
// that it is kept a day from now.
qint64 startOf(const QByteArray &time, const QDateTime &now)
{
    const std::optional<int> second = StartTimeReader::secondOfDay(time);
    if (!second)
        return now.toSecsSinceEpoch();
    return QDateTime(now.date(), QTime::fromMSecsSinceStartOfDay(*second * 1000)).toSecsSinceEpoch();
}

} // namespace

void MainWindow::keepListIn(const QString &path)
{
    ShopperListFile::Loaded loaded = ShopperListFile::load(path);
    if (loaded.writable) {
        // The file is written on a thread of its own; a failure, or a version someone else wrote
        // meanwhile and that was kept aside, comes back as a box.
        m_listWriter = std::make_unique<ShopperListWriter>(
            path, [this, path](const ShopperListWriter::Outcome &outcome) {
                const bool saved = !outcome.error.failed();
                const QString reason = saved ? QString() : FileErrorText::of(outcome.error);
                const QString outside = QFile::decodeName(outcome.outsideKeptAt);
                QMetaObject::invokeMethod(
                    this,
                    [this, path, saved, reason, outside] {
                        if (!outside.isEmpty())
                            m_port->showClosingMessage(gbk(
                                QStringLiteral("购物清单文件 %1 在本程序运行时被改动过：改动后的文件已改名为 "
                                               "%2，清单按本程序中的样子保存。")
                                    .arg(path, outside)));
                        listSaved(path, saved, reason);
                    },
                    Qt::QueuedConnection);
            });
    }
    if (loaded.problem) {
        QString text = QStringLiteral("购物清单文件 %1 无法读取：%2。\n")
                           .arg(path, FileErrorText::ofList(*loaded.problem));
        text += loaded.movedTo.isEmpty()
                    ? QStringLiteral("它也无法改名（%1），本次的清单不会保存。")
                          .arg(FileErrorText::of(loaded.moveProblem))
                    : QStringLiteral("它已改名为 %1，本次从空清单开始。").arg(loaded.movedTo);
        m_port->showClosingMessage(gbk(text));
    }
    m_list.assign(std::move(loaded.entries), m_reminder->now().toSecsSinceEpoch());
    for (const ShopperList::Entry &entry : m_list.entries()) {
        if (entry.watched)
            m_watch->watch(entry.address, entry.stock, entry.name);
    }
    showList();
}

void MainWindow::setChosen(ShopperList::Entry offer, bool on)
{
    offer.start = startOf(offer.time, m_reminder->now());
    if (!changeList(m_list.setChosen(offer, on)))
        return;
    showList();
}

void MainWindow::setWatched(ShopperList::Entry offer, bool on)
{
    offer.start = startOf(offer.time, m_reminder->now());
    if (!changeList(m_list.setWatched(offer, on)))
        return;
    if (on)
        m_watch->watch(offer.address, offer.stock, offer.name);
    else
        m_watch->unwatch(offer.address);
    showList();
}

void MainWindow::setOpensAtStart(ShopperList::Entry offer, bool on)
{
    offer.start = startOf(offer.time, m_reminder->now());
    if (changeList(m_list.setOpensAtStart(offer, on)))
        showList();
}

// After a round of the restock watch: the stocks it learnt are kept for the next start.
void MainWindow::keepWatchedStocks()
{
    bool changed = false;
    const QHash<QByteArray, QByteArray> stocks = m_watch->knownStocks();
    for (auto it = stocks.cbegin(); it != stocks.cend(); ++it)
        changed = m_list.setStock(it.key(), it.value()) || changed;
    if (changed)
        saveList();
}

bool MainWindow::changeList(bool changed)
{
    if (!changed) {
        m_port->showClosingMessage(
            gbk(QStringLiteral("购物清单已满（最多 %1 件），或这件商品的地址无法保存。")
                    .arg(ShopperList::MaxEntries)));
        return false;
    }
    saveList();
    return true;
}

void MainWindow::showList()
{
    m_grid->itemModel()->setWatchedAddresses(m_list.watchedAddresses());
    m_grid->itemModel()->setChosenAddresses(m_list.chosenAddresses());
    m_reminder->setChosen(m_list.chosenAddresses());
}

void MainWindow::saveList()
{
    if (m_listWriter)
        m_listWriter->write(m_list.entries());
}

// One box for a run of failed writes: the next write that succeeds ends it. The list stays in
// the window meanwhile, and each change tries again.
void MainWindow::listSaved(const QString &path, bool saved, const QString &reason)
{
    if (!saved && !m_listSaveFailed)
        m_port->showClosingMessage(
            gbk(QStringLiteral("购物清单没有保存到 %1：%2。清单仍在本程序中，下次改动时再保存。")
                    .arg(path, reason)));
    m_listSaveFailed = !saved;
}
