#include "ui/MainWindow.h"

#include "collect/CollectJob.h"
#include "collect/FeedTable.h"
#include "core/Gbk.h"
#include "core/JobStopReport.h"
#include "export/ExportFlow.h"
#include "maintain/StockRefreshJob.h"
#include "maintain/ZeroStockFilterJob.h"
#include "reminder/Clock.h"
#include "reminder/ReminderClock.h"
#include "shopperlist/ShopperListFile.h"
#include "ui/AccessibleNames.h"
#include "ui/AlertCenter.h"
#include "ui/AlertController.h"
#include "ui/BrowserOpener.h"
#include "ui/DetailPanel.h"
#include "ui/EmptyGridHint.h"
#include "ui/ItemGrid.h"
#include "ui/MainWindowPort.h"
#include "ui/SaveDialogExportUi.h"
#include "ui/ShopperListController.h"
#include "ui/ShopperListWindow.h"
#include "ui/TrayControl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyleHints>
#include <QTimer>

namespace {

QString ui(const QByteArray &gbk)
{
    return gbkToUnicode(gbk);
}

template <class Widget> Widget *place(Widget *widget, const char *name, int x, int y, int width, int height)
{
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(x, y, width, height);
    return widget;
}

QLabel *pictureBox(QWidget *parent, const char *name, int x, int y, int size, int height)
{
    auto *box = place(new QLabel(parent), name, x, y, size, height);
    box->setFrameStyle(QFrame::Box | QFrame::Plain);
    box->setLineWidth(1);
    return box;
}

QLineEdit *editBox(QWidget *parent, const char *name, int x, int y)
{
    auto *edit = place(new QLineEdit(parent), name, x, y, 132, 20);
    edit->setAlignment(Qt::AlignCenter);
    // White boxes keep dark text whatever the desktop's theme: a dark theme's light text would
    // vanish on the white.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::PlaceholderText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    edit->setPalette(palette);
    return edit;
}

QComboBox *comboBox(QWidget *parent, const char *name, int x, int y, std::initializer_list<QByteArray> items)
{
    auto *combo = place(new QComboBox(parent), name, x, y, 100, 20);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    for (const QByteArray &item : items)
        combo->addItem(ui(item));
    combo->setCurrentIndex(-1);
    return combo;
}

} // namespace

MainWindow::MainWindow(FeedTable &feeds, Addresses addresses, QWidget *parent)
    : QMainWindow(parent), m_feeds(feeds), m_addresses(std::move(addresses))
{
    setObjectName("MainWindow");
    setWindowTitle(ui(GBK("Tessarine Powered By Velmo!")));
    setWindowIcon(programIcon());
    // The layout is fixed in pixels: a font of fixed pixel size with Chinese glyphs keeps every
    // caption inside its control.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(12);
    setFont(font);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Without a frame the client area is the whole window; fitFrame() takes off the frame once known.
    setFixedSize(OuterWidth, OuterHeight);

    auto *client = new QWidget(this);
    setCentralWidget(client);
    m_grid = place(new ItemGrid(m_table, client), "高级表格1", 12, 9, 648, 527);
    new EmptyGridHint(m_grid, ui(GBK("按 刷新（F5）收集秒杀商品")));
    buildFilterRow(client);
    buildPanel(client);
    buildStatusBar();
    setTabOrders();
    nameControlsForScreenReaders(this);
    // The status texts carry names, addresses and reasons from outside; no label of the window
    // shows markup of its own.
    for (QLabel *label : findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    m_port = std::make_unique<MainWindowPort>(this, findChild<QLabel *>("标签秒杀统计"),
                                              findChild<QProgressBar *>("进度条1"));
    connectPort();
    connectJobs();
    connectPanel();
    connectExports();
    m_alerts = new AlertCenter(this, m_table, m_grid, QCoreApplication::applicationDirPath());
    static const SystemClock systemClock;
    m_reminder = std::make_unique<ReminderClock>(m_table, systemClock);
    m_tray = new TrayControl(this, programIcon());
    // The menus make the list's controller, which the alerts read.
    connectMenus();
    connectAlerts();
    onCreated();
    centre();
}

MainWindow::~MainWindow()
{
    stopJobs();
    // The model reads the table to the end of its life: it goes first.
    delete m_grid;
}

QIcon MainWindow::programIcon()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(ui);
        return true;
    }();
    Q_UNUSED(registered);
    return QIcon(":/tessarine/tessarine.png");
}

WindowPort &MainWindow::port()
{
    return *m_port;
}

void MainWindow::buildFilterRow(QWidget *client)
{
    place(new QRadioButton(ui(GBK("来源过滤")), client), "单选框来源过滤", 17, 541, 80, 24);
    comboBox(client, "组合框来源", 88, 543,
             {GBK("全部"), GBK("淘宝网"), GBK("天猫"), GBK("聚划算"), GBK("淘金币")});
    auto *price = place(new QRadioButton(ui(GBK("价格过滤")), client), "单选框价格过滤", 204, 541, 80, 24);
    price->setChecked(true);
    comboBox(client, "组合框价格", 277, 543, {GBK("全部"), GBK("1元秒杀"), GBK("非1元秒杀")});
    place(new QPushButton(ui(GBK("过滤库存为0的数据")), client), "按钮过滤", 476, 543, 112, 20);
    place(new QPushButton(ui(GBK("刷新库存")), client), "按钮刷新库存", 594, 543, 62, 20);
    auto *progress = place(new QProgressBar(client), "进度条1", 672, 548, 192, 16);
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(false);

    auto *group = new QButtonGroup(client);
    group->setObjectName("单选框组");
    group->addButton(findChild<QRadioButton *>("单选框来源过滤"));
    group->addButton(price);
}

void MainWindow::buildPanel(QWidget *client)
{
    auto *panel = place(new QGroupBox(client), "分组框1", 666, 2, 212, 542);
    auto *picture = pictureBox(panel, "图片框1", 12, 13, 191, 161);
    picture->setScaledContents(true);
    auto *qrcode = pictureBox(panel, "图片框二维码", 41, 178, 140, 140);
    qrcode->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    place(new QLabel(ui(GBK("秒 杀 价：")), panel), "标签1", 5, 322, 80, 24);
    editBox(panel, "编辑框秒杀价", 69, 324);
    place(new QLabel(ui(GBK("原    价：")), panel), "标签4", 5, 346, 80, 24);
    editBox(panel, "编辑框原价", 69, 348);
    place(new QLabel(ui(GBK("总 库 存：")), panel), "标签2", 5, 369, 80, 24);
    editBox(panel, "编辑框总库存", 69, 371);
    place(new QLabel(ui(GBK("秒杀时间：")), panel), "标签3", 5, 394, 80, 24);
    editBox(panel, "编辑框秒杀时间", 69, 396);
    place(new QLabel(ui(GBK("秒杀地址：")), panel), "标签5", 6, 418, 80, 24);
    editBox(panel, "编辑框秒杀地址", 70, 419);

    place(new QPushButton(ui(GBK("刷新")), panel), "按钮刷新", 11, 442, 80, 22);
    place(new QPushButton(ui(GBK("查看物品")), panel), "按钮查看物品", 99, 442, 80, 22);
    place(new QPushButton(ui(GBK("&A")), panel), "按钮Link", 187, 442, 16, 48);
    place(new QPushButton(ui(GBK("导出txt")), panel), "按钮导出", 11, 468, 80, 22);
    place(new QPushButton(ui(GBK("导出HTML")), panel), "按钮导出HTML", 100, 468, 80, 22);
    auto *remind = place(new QCheckBox(ui(GBK("到点提醒")), panel), "提醒选择框", 73, 491, 80, 24);
    remind->setChecked(true);
    place(new QLabel(panel), "标签秒杀统计", 10, 515, 192, 16);

    m_clock = new QTimer(panel);
    m_clock->setObjectName("时钟1");
    // Ticks half a second apart exactly, so that each second holds two of them.
    m_clock->setTimerType(Qt::PreciseTimer);
    connect(m_clock, &QTimer::timeout, this, &MainWindow::onClockTick);
}

void MainWindow::buildStatusBar()
{
    auto *bar = new QStatusBar(this);
    bar->setObjectName("状态条1");
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(20);
    // The clock's date and time just fit pane 0 one pixel smaller than the controls' font.
    QFont font = bar->font();
    font.setPixelSize(11);
    bar->setFont(font);
    setStatusBar(bar);
    // Panes side by side from the left edge, each beginning where the one before it ends.
    const int widths[] = {220, 150, 510};
    int left = 0;
    for (int pane = 0; pane < 3; ++pane) {
        m_panes[pane] = new QLabel(bar);
        m_panes[pane]->setObjectName(QString("状态条1窗格%1").arg(pane));
        m_panes[pane]->setGeometry(left, 0, widths[pane], 20);
        m_panes[pane]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_panes[pane]->setIndent(2);
        left += widths[pane];
    }
}

void MainWindow::setTabOrders()
{
    const char *order[] = {
        "高级表格1",    "单选框来源过滤", "组合框来源", "单选框价格过滤", "组合框价格",     "按钮过滤",
        "按钮刷新库存", "编辑框秒杀价",   "编辑框原价", "编辑框总库存",   "编辑框秒杀时间", "编辑框秒杀地址",
        "按钮刷新",     "按钮查看物品",   "按钮Link",   "按钮导出",       "按钮导出HTML",   "提醒选择框"};
    QWidget *previous = nullptr;
    for (const char *name : order) {
        auto *widget = findChild<QWidget *>(QString::fromUtf8(name));
        if (previous)
            setTabOrder(previous, widget);
        previous = widget;
    }
}

// The collection reads the filter controls from its own thread: it reads copies that the
// controls' signals keep current here.
void MainWindow::connectPort()
{
    auto *source = findChild<QRadioButton *>("单选框来源过滤");
    auto *price = findChild<QRadioButton *>("单选框价格过滤");
    MainWindowPort *port = m_port.get();
    port->setSourceChecked(source->isChecked());
    port->setPriceChecked(price->isChecked());
    connect(source, &QRadioButton::toggled, this, [port](bool on) { port->setSourceChecked(on); });
    connect(price, &QRadioButton::toggled, this, [port](bool on) { port->setPriceChecked(on); });

    auto follow = [this](QComboBox *combo, void (MainWindowPort::*set)(int)) {
        MainWindowPort *port = m_port.get();
        (port->*set)(combo->currentIndex());
        connect(combo, &QComboBox::currentIndexChanged, this,
                [port, set](int index) { (port->*set)(index); });
        connect(combo, &QComboBox::activated, this, [port, set](int index) { (port->*set)(index); });
        // A typed text selects the item it spells out, or none.
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, [port, set, combo](const QString &text) {
            (port->*set)(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        });
    };
    follow(findChild<QComboBox *>("组合框来源"), &MainWindowPort::setSourceIndex);
    follow(findChild<QComboBox *>("组合框价格"), &MainWindowPort::setPriceIndex);
}

namespace {
enum JobKind : JobQueue::Kind { Collection = 1, StockRefresh, ZeroStockFilter };

// Only a collection that read every page it was led to may say an offer is gone.
bool readWholeMarketplace(const CollectJob &job)
{
    return !job.indexFailure().failed() && !job.feedsFailure().failed() && !job.reachedBounds();
}
} // namespace

void MainWindow::connectJobs()
{
    // A collection waiting in the queue will read the marketplace afresh anyway: a click on
    // 刷新 while one waits adds nothing, so impatient clicks cost one collection at most. The
    // second click of a double click adds nothing either while the collection the first one
    // started has not ended: its job holds `alive` until then.
    struct ClickedCollection
    {
        QElapsedTimer since;
        std::weak_ptr<void> job;
    };
    connect(findChild<QPushButton *>("按钮刷新"), &QPushButton::clicked, this,
            [this, last = std::make_shared<ClickedCollection>()] {
                if (!last->job.expired() &&
                    last->since.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval())
                    return;
                const auto alive = std::make_shared<char>();
                const bool queued = m_jobs.enqueueUnlessWaiting(
                    [this, alive](const CancelToken &cancel) {
                        // A stop that comes after the job's own end (and its box) has nothing left to stop.
                        CollectJob job(m_table, m_feeds, *m_port, cancel, m_addresses.index);
                        if (!job.run())
                            reportStoppedJob(m_table, *m_port, JobMessage::Job::Collection);
                        else if (readWholeMarketplace(job))
                            m_listControl->collected(ShopperListController::offersOf(m_table));
                    },
                    Collection);
                if (queued) {
                    last->job = alive;
                    last->since.start();
                }
            });
    connect(findChild<QPushButton *>("按钮刷新库存"), &QPushButton::clicked, this, [this] {
        startJob(
            [this](const CancelToken &cancel) {
                if (!StockRefreshJob(m_table, *m_port, cancel).run())
                    reportStoppedJob(m_table, *m_port, JobMessage::Job::StockRefresh);
                else
                    m_listControl->stocksRefreshed(ShopperListController::offersOf(m_table));
            },
            StockRefresh);
    });
    connect(findChild<QPushButton *>("按钮过滤"), &QPushButton::clicked, this, [this] {
        startJob([this](const CancelToken &) { ZeroStockFilterJob(m_table, *m_port).run(); },
                 ZeroStockFilter);
    });
    auto *stop = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), this);
    stop->setObjectName("停止快捷键");
    connect(stop, &QShortcut::activated, this, &MainWindow::stopRunningJob);
}

void MainWindow::stopRunningJob()
{
    m_jobs.stopRunning();
}

void MainWindow::connectPanel()
{
    m_panel =
        new DetailPanel(m_table, findChild<QWidget *>("分组框1"), QCoreApplication::applicationDirPath());
    connect(m_grid, &ItemGrid::cursorChanged, m_panel, &DetailPanel::showDetail);
    connect(m_grid->model(), &QAbstractItemModel::rowsRemoved, m_panel, &DetailPanel::clearIfRowGone);
    connect(m_grid->model(), &QAbstractItemModel::modelReset, m_panel, &DetailPanel::clearIfRowGone);
    connect(m_grid, &ItemGrid::gridDoubleClicked, m_panel, &DetailPanel::openCursorRow);
    connect(findChild<QPushButton *>("按钮查看物品"), &QPushButton::clicked, m_panel,
            &DetailPanel::openShownAddress);
    connect(findChild<QPushButton *>("按钮Link"), &QPushButton::clicked, this,
            [this] { openInBrowser(ui(m_addresses.infoPage)); });
}

void MainWindow::connectExports()
{
    m_exportUi = std::make_unique<SaveDialogExportUi>(this);
    m_exports = std::make_unique<ExportFlow>(m_table, *m_exportUi);
    // The text button also offers the spreadsheet file, after the text file it was made for.
    connect(findChild<QPushButton *>("按钮导出"), &QPushButton::clicked, this, [this] {
        m_exports->run({ExportFormat::Text, ExportFormat::Csv});
    });
    connect(findChild<QPushButton *>("按钮导出HTML"), &QPushButton::clicked, this,
            [this] { m_exports->run({ExportFormat::Html}); });
}

void MainWindow::startJob(JobQueue::Job job, JobQueue::Kind kind)
{
    m_jobs.enqueue(std::move(job), kind);
}

// The creation handler: status bar, clock period, the filters' first items.
void MainWindow::onCreated()
{
    setPaneText(0, GBK("系统时间"));
    setPaneText(1, GBK("Version: 1.6 <20140606>"));
    setPaneText(2, GBK("作者 Velmo，意见和建议请到 velmo.blogspot.com 留言"));
    m_clock->start(500);
    auto *price = findChild<QComboBox *>("组合框价格");
    price->setCurrentIndex(price->findText(ui(GBK("全部"))));
    auto *source = findChild<QComboBox *>("组合框来源");
    source->setCurrentIndex(source->findText(ui(GBK("全部"))));
}

void MainWindow::onClockTick()
{
    m_alertControl->tick(findChild<QCheckBox *>("提醒选择框")->isChecked());
}

void MainWindow::connectAlerts()
{
    m_alertControl = new AlertController(*m_reminder, m_alerts, m_listControl->list(), m_tray, this);
    connect(m_alertControl, &AlertController::clockTextChanged, this,
            [this](const QByteArray &text) { setPaneText(0, text); });
    connect(m_alertControl, &AlertController::alerted, this, &MainWindow::alerted);
    connect(m_alertControl, &AlertController::startAnnounced, this, &MainWindow::startAnnounced);
    connect(m_alertControl, &AlertController::restockAlerted, this, &MainWindow::restockAlerted);
}

void MainWindow::setClock(const Clock &clock)
{
    m_reminder->setClock(clock);
    m_listControl->setClock(clock);
}

void MainWindow::setPaneText(int pane, const QByteArray &text)
{
    if (pane >= 0 && pane < int(m_panes.size()))
        m_panes[pane]->setText(ui(text));
}

QString MainWindow::paneText(int pane) const
{
    return pane >= 0 && pane < int(m_panes.size()) ? m_panes[pane]->text() : QString();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Reaches the window only when the focused control did not take the key itself.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Out of sight at once, though an export may take a moment to finish its file.
    hide();
    m_listWindow->endWithProgram();
    stopJobs();
    QMainWindow::closeEvent(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window manager frames the window only after it is shown; fit again once it has.
    QTimer::singleShot(0, this, &MainWindow::fitFrame);
    QTimer::singleShot(300, this, &MainWindow::fitFrame);
}

// The outer size, frame included, is fixed: the client area is what the frame leaves.
void MainWindow::fitFrame()
{
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize client = QSize(OuterWidth, OuterHeight) - frame;
    if (client == size())
        return;
    setFixedSize(client);
    centre();
}

void MainWindow::centre()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(screen.x() + (screen.width() - OuterWidth) / 2, screen.y() + (screen.height() - OuterHeight) / 2);
}

// Cancels the running job (its fetch aborts), drops the queued ones and waits for the workers,
// so no job touches the window or the table once the window closes. Exports the user confirmed
// are finished first (within their bound): the file was asked for, and the table is still here.
void MainWindow::stopJobs()
{
    m_port->release();
    m_exportUi->release();
    m_jobs.shutdown();
    m_watch->stop();
    m_exports->shutdown();
    m_clock->stop();
    // The list's last change is on disk before the window goes, unless the disk does not answer
    // within 5 s: then the write is left to run on while the program ends. The file is replaced
    // atomically, so a write cut off there leaves the earlier file whole.
    m_listControl->finish();
}
