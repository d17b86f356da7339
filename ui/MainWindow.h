#pragma once

#include "core/ItemTable.h"
#include "core/JobQueue.h"
#include "maintain/RestockWatch.h"
#include "shopperlist/ShopperList.h"

#include <QByteArrayList>
#include <QMainWindow>

#include <array>
#include <memory>

class AlertCenter;
class AlertController;
class Clock;
class DetailPanel;
class ExportFlow;
class FeedTable;
class FindBar;
class ItemGrid;
class MainWindowPort;
class ReminderClock;
class ShopperListController;
class ShopperListWindow;
class SaveDialogExportUi;
class RowMenu;
class TrayControl;
class QLabel;
class QTimer;
class WindowPort;

// The program's only window. Its controls carry the names other parts look them up by
// (findChild<...>("按钮刷新") and so on). The jobs its buttons start (刷新, 刷新库存, 过滤) run one
// at a time on one worker thread, in the order they were asked for, except that a 刷新 asked for
// while another waits to start adds nothing and 停止 drops the waiting repeats of the job it
// stops. Exports and the restock watch run on threads of their own.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    struct Addresses
    {
        QByteArray index;    // the marketplace's flash-sale index page
        QByteArray infoPage; // the maker's information page
    };

    static constexpr int OuterWidth = 893;
    static constexpr int OuterHeight = 619;

    MainWindow(FeedTable &feeds, Addresses addresses, QWidget *parent = nullptr);
    ~MainWindow() override;

    static QIcon programIcon();
    ItemTable &itemTable() { return m_table; }
    ItemGrid *grid() const { return m_grid; }
    WindowPort &port();
    DetailPanel *detailPanel() const { return m_panel; }
    JobQueue &jobs() { return m_jobs; }
    ExportFlow &exports() { return *m_exports; }
    // The sound, the balloon and the desktop notifications.
    AlertCenter *alerts() const { return m_alerts; }
    const Addresses &addresses() const { return m_addresses; }
    RestockWatch &restockWatch() { return *m_watch; }
    RowMenu *rowMenu() const { return m_rowMenu; }
    TrayControl *tray() const { return m_tray; }
    FindBar *findBar() const { return m_findBar; }

    void setPaneText(int pane, const QByteArray &text);
    QString paneText(int pane) const;

    // Queues a job behind the running one.
    void startJob(JobQueue::Job job, JobQueue::Kind kind = JobQueue::AnyKind);

    // The tick of 时钟1.
    void onClockTick();
    // Where the ticks read the time; tests and benchmarks fix it.
    void setClock(const Clock &clock);

    // Reads the shopper's list from `path` and keeps it there from now on, written at each
    // change; an unreadable file is moved aside and a box says so. Without it the list lives
    // as long as the window.
    void keepListIn(const QString &path);
    const ShopperList &shopperList() const;
    // The list, its file and its updates; the 我的清单 window that shows it.
    ShopperListController *listController() const { return m_listControl; }
    ShopperListWindow *listWindow() const { return m_listWindow.get(); }
    // Brings the window forward, from the tray too.
    void bringForward();

public slots:
    // Stops the running job (Ctrl+Period, and the 停止 entries of the menus); what it has
    // done stays. Queued jobs of another kind run after it.
    void stopRunningJob();

signals:
    // Once for every tick in which offers alert, after the sound and the balloon: the time
    // texts of the alerting offers, in row order.
    void alerted(const QByteArrayList &startTimes);
    // Once for every round of the restock watch in which offers came back into stock, after the
    // sound, the balloon and the notification: their names.
    void restockAlerted(const QByteArrayList &names);
    // Once for every tick in which chosen offers start, after the sound and the notification:
    // their names.
    void startAnnounced(const QByteArrayList &names);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildFilterRow(QWidget *client);
    void buildPanel(QWidget *client);
    void buildStatusBar();
    void setTabOrders();
    void connectPort();
    void connectJobs();
    void connectPanel();
    void connectExports();
    void onCreated();
    void connectMenus();
    void connectFindBar();
    void connectAlerts();
    void connectList();
    void showList();
    void fitFrame();
    void centre();
    void stopJobs();

    FeedTable &m_feeds;
    const Addresses m_addresses;
    ItemTable m_table;
    ItemGrid *m_grid = nullptr;
    QTimer *m_clock = nullptr;
    std::unique_ptr<ReminderClock> m_reminder;
    std::array<QLabel *, 3> m_panes{};
    std::unique_ptr<MainWindowPort> m_port;
    std::unique_ptr<SaveDialogExportUi> m_exportUi;
    std::unique_ptr<ExportFlow> m_exports;
    DetailPanel *m_panel = nullptr;
    AlertCenter *m_alerts = nullptr;
    AlertController *m_alertControl = nullptr;
    JobQueue m_jobs;
    std::unique_ptr<RestockWatch> m_watch;
    RowMenu *m_rowMenu = nullptr;
    TrayControl *m_tray = nullptr;
    FindBar *m_findBar = nullptr;
    ShopperListController *m_listControl = nullptr;
    std::unique_ptr<ShopperListWindow> m_listWindow;
};
