// The window's menus and keys beside its fixed controls: the grid's row menu and copy, the tray
// icon's menu, F5, and the restock watch the row menu starts.
#include "core/Gbk.h"
#include "ui/BalloonTip.h"
#include "ui/DesktopNotifier.h"
#include "ui/ItemGrid.h"
#include "ui/MainWindow.h"
#include "ui/RowMenu.h"
#include "ui/SoundPlayer.h"
#include "ui/TrayControl.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace {

// The notification names at most this many offers, then how many more there are.
constexpr int NamesListed = 5;

} // namespace

void MainWindow::connectMenus()
{
    // Rounds report from the watch's thread; the alert is the window's.
    m_watch =
        std::make_unique<RestockWatch>(m_table, [this](const std::vector<RestockWatch::Restock> &restocks) {
            if (!restocks.empty())
                QMetaObject::invokeMethod(
                    this, [this, restocks] { restockAlert(restocks); }, Qt::QueuedConnection);
        });
    m_rowMenu = new RowMenu(m_grid, *m_watch);

    auto *refresh = findChild<QPushButton *>("按钮刷新");
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, refresh, &QPushButton::click);
    connect(m_tray, &TrayControl::refreshAsked, refresh, &QPushButton::click);
    connect(m_tray, &TrayControl::quitAsked, this, &QWidget::close);
}

// The reminder's sound, a balloon naming the offer, and a notification listing every offer of
// the round whose 查看 opens the first one's page.
void MainWindow::restockAlert(const std::vector<RestockWatch::Restock> &restocks)
{
    QByteArrayList names;
    for (const RestockWatch::Restock &restock : restocks)
        names << restock.name;
    QString balloon = gbkToUnicode(GBK("补货：")) + gbkToUnicode(names.first());
    if (names.size() > 1)
        balloon += gbkToUnicode(GBK(" 等 ")) + QString::number(names.size()) + gbkToUnicode(GBK(" 件"));

    QStringList lines;
    for (qsizetype i = 0; i < names.size() && i < NamesListed; ++i)
        lines << gbkToUnicode(GBK("补货：")) + gbkToUnicode(names.at(i));
    if (names.size() > NamesListed)
        lines << gbkToUnicode(GBK("等 ")) + QString::number(names.size()) + gbkToUnicode(GBK(" 件"));

    m_sound->play(QCoreApplication::applicationDirPath() + QStringLiteral("/sound.mp3"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    m_balloon->showMessage(balloon, QPoint(screen.width(), screen.height() - 20));
    m_notifier->notify(lines.join(QLatin1Char('\n')));
    emit restockAlerted(names);
}
