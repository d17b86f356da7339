#pragma once

#include "core/ItemTable.h"
#include "core/JobQueue.h"

#include <QByteArrayList>
#include <QMainWindow>

#include <array>
#include <memory>

class AlertCenter;
class Clock;
class DetailPanel;
class FeedTable;
class ItemGrid;
class MainWindowPort;
class SaveDialogExportUi;
class QLabel;
class QTimer;
class WindowPort;

// The program's only window. Its controls carry the names other parts look them up by
// (findChild<...>("按钮刷新") and so on). Jobs started from it run one at a time on one worker
// thread, in the order they were asked for; none is refused or lost.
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
    // The sound, the balloon and the desktop notifications.
    AlertCenter *alerts() const { return m_alerts; }
    const Addresses &addresses() const { return m_addresses; }

    void setPaneText(int pane, const QByteArray &text);
    QString paneText(int pane) const;

    // Queues a job behind the running one.
    void startJob(JobQueue::Job job, JobQueue::Kind kind = JobQueue::AnyKind);

    // The tick of 时钟1.
    void onClockTick();
    // Where the ticks read the time; tests and benchmarks fix it.
    void setClock(const Clock &clock) { m_time = &clock; }

public slots:
    // Stops the running job (Ctrl+Period, and the 停止 entries of the menus); what it has
    // done stays. Queued jobs of another kind run after it.
    void stopRunningJob();

signals:
    // Once for every tick in which offers alert, after the sound and the balloon: the time
    // texts of the alerting rows, in row order.
    void alerted(const QByteArrayList &startTimes);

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
    void alert(const QByteArrayList &startTimes);
    void fitFrame();
    void centre();
    void stopJobs();

    FeedTable &m_feeds;
    const Addresses m_addresses;
    ItemTable m_table;
    ItemGrid *m_grid = nullptr;
    QTimer *m_clock = nullptr;
    const Clock *m_time = nullptr;
    std::array<QLabel *, 3> m_panes{};
    std::unique_ptr<MainWindowPort> m_port;
    std::unique_ptr<SaveDialogExportUi> m_exportUi;
    DetailPanel *m_panel = nullptr;
    AlertCenter *m_alerts = nullptr;
    JobQueue m_jobs;
};
