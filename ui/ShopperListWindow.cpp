#include "ui/ShopperListWindow.h"

#include "core/Gbk.h"
#include "files/AtomicFile.h"
#include "ui/BrowserOpener.h"
#include "ui/CellDelegate.h"
#include "ui/ShopperListController.h"
#include "ui/ShopperListModel.h"
#include "ui/ShownRange.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The cells are drawn as the grid's are, a long text elided; a started offer's as the style
// draws what is disabled: grey in a light palette and in a dark one alike. A name's tooltip is
// the marketplace's text, shown as it is, never as markup.
class StartedGrey : public CellDelegate
{
public:
    explicit StartedGrey(QObject *parent) : CellDelegate(parent, Overflow::Elide) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!index.data(ShopperListModel::StartedRole).toBool()) {
            CellDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem started(option);
        started.state &= ~QStyle::State_Enabled;
        started.palette.setCurrentColorGroup(QPalette::Disabled);
        CellDelegate::paint(painter, started, index);
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        const QString tip = index.data(Qt::ToolTipRole).toString();
        if (event->type() != QEvent::ToolTip || tip.isEmpty())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(tip, Qt::WhiteSpaceNoWrap), view,
                           option.rect);
        return true;
    }
};

// A view that repaints what changed and is in sight, not its whole viewport as a table view does
// for a range: each second's countdowns are one column of the rows shown.
class ListView : public QTableView
{
public:
    using QTableView::QTableView;

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles) override
    {
        if (topLeft == bottomRight || !isVisible()) {
            QTableView::dataChanged(topLeft, bottomRight, roles);
            return;
        }
        // Rows that just moved are laid out anew, and all repainted, a moment later; laid out now,
        // they are repainted once with the countdowns.
        executeDelayedItemsLayout();
        viewport()->update(shownRangeChanged(this, topLeft, bottomRight));
    }
};

bool opensMenu(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier) ||
           (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
}

// A state file of at most this size is read; anything larger is no state of ours.
constexpr qint64 MaxStateBytes = 64 * 1024;

} // namespace

ShopperListWindow::ShopperListWindow(ShopperListController &controller, QWidget *parent)
    : QWidget(parent, Qt::Window), m_controller(controller), m_model(new ShopperListModel(controller, this)),
      m_view(new ListView(this))
{
    setObjectName(QStringLiteral("我的清单"));
    setWindowTitle(QStringLiteral("我的清单"));
    // Closing it while the main window sits in the tray must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_view->setObjectName(QStringLiteral("清单表格"));
    m_view->setAccessibleName(QStringLiteral("我的清单"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new StartedGrey(m_view));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    // The grid's font families at the desktop's size.
    QFont cells = m_view->font();
    cells.setFamilies(cellFontFamilies());
    m_view->setFont(cells);
    // Widths in the font's own measure, so every scale shows the same texts whole; set once, as
    // measuring the contents at each tick would cost the window its second.
    const QFontMetrics metrics = m_view->fontMetrics();
    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    const auto width = [&](const QString &sample) { return metrics.horizontalAdvance(sample) + 24; };
    header->resizeSection(ShopperListModel::Start, width(QStringLiteral("12月30日 23:59:59")));
    header->resizeSection(ShopperListModel::Countdown, width(QStringLiteral("已开始 23 小时 59 分")));
    header->resizeSection(ShopperListModel::Price, width(QStringLiteral("￥9999.00")));
    header->resizeSection(ShopperListModel::Stock, width(QStringLiteral("999999")));
    header->resizeSection(ShopperListModel::Asked, width(QStringLiteral("提醒、关注补货、到点打开")));
    header->setSectionResizeMode(ShopperListModel::Name, QHeaderView::Stretch);
    header->setMinimumSectionSize(metrics.horizontalAdvance(QStringLiteral("名称名称")));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(metrics.horizontalAdvance(QLatin1Char('M')) * 90, metrics.height() * 24);

    connect(&m_controller, &ShopperListController::listChanged, this, &ShopperListWindow::reload);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &ShopperListWindow::openPage);
    m_ticks.setTimerType(Qt::PreciseTimer);
    m_ticks.setInterval(1000);
    connect(&m_ticks, &QTimer::timeout, this, &ShopperListWindow::tick);
}

ShopperListWindow::~ShopperListWindow() = default;

QString ShopperListWindow::statePathBeside(const QString &listPath)
{
    return QFileInfo(listPath).absolutePath() + QStringLiteral("/listwindow.json");
}

// {"open": true, "geometry": "<base64 of the window's geometry>"}; a file that says anything else
// leaves the window closed.
void ShopperListWindow::keepStateIn(const QString &path)
{
    m_statePath = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject state = QJsonDocument::fromJson(file.read(MaxStateBytes)).object();
    if (!state.value(QLatin1String("open")).toBool())
        return;
    restoreGeometry(QByteArray::fromBase64(state.value(QLatin1String("geometry")).toString().toLatin1()));
    open();
}

void ShopperListWindow::saveState(bool open)
{
    if (m_statePath.isEmpty())
        return;
    const QJsonObject state{{QStringLiteral("open"), open},
                            {QStringLiteral("geometry"), QString::fromLatin1(saveGeometry().toBase64())}};
    // The state is worth a moment's convenience only: a folder or disk that refuses it costs
    // nothing but the window's place at the next start. Like the list, it is only ever written
    // as a regular file in its folder.
    if (QDir().mkpath(QFileInfo(m_statePath).absolutePath()))
        replaceRegularFile(QFile::encodeName(m_statePath),
                           {QJsonDocument(state).toJson(QJsonDocument::Compact)});
}

void ShopperListWindow::open()
{
    if (isMinimized())
        showNormal();
    const bool wasHidden = isHidden();
    show();
    raise();
    activateWindow();
    if (!wasHidden)
        return;
    tick();
    m_ticks.start();
    // Opened, it shows the next offer to start first.
    if (m_model->rowCount() > 0) {
        m_view->setCurrentIndex(m_model->index(0, ShopperListModel::Name));
        m_view->scrollToTop();
    }
    m_view->setFocus();
    saveState(true);
}

void ShopperListWindow::endWithProgram()
{
    if (isVisible())
        saveState(true);
    m_ticks.stop();
    hide();
}

void ShopperListWindow::closeEvent(QCloseEvent *event)
{
    saveState(false);
    m_ticks.stop();
    QWidget::closeEvent(event);
}

void ShopperListWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShopperListWindow::tick()
{
    m_model->tick(m_controller.now().toSecsSinceEpoch());
}

// The cursor stays on its entry across a reload.
void ShopperListWindow::reload()
{
    const QModelIndex current = m_view->currentIndex();
    const QByteArray address =
        current.isValid() ? current.data(ShopperListModel::AddressRole).toByteArray() : QByteArray();
    const int oldRow = current.row();
    m_model->reload();
    if (m_model->rowCount() == 0)
        return;
    int row = m_model->rowOf(address);
    if (row < 0)
        row = std::clamp(oldRow, 0, m_model->rowCount() - 1);
    m_view->setCurrentIndex(
        m_model->index(row, current.isValid() ? current.column() : ShopperListModel::Name));
}

bool ShopperListWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu) {
        auto *request = static_cast<QContextMenuEvent *>(event);
        QModelIndex index = m_view->currentIndex();
        QPoint at = m_view->viewport()->mapToGlobal(m_view->visualRect(index).bottomLeft());
        if (request->reason() != QContextMenuEvent::Keyboard && watched == m_view->viewport()) {
            index = m_view->indexAt(request->pos());
            m_view->setCurrentIndex(index);
            at = request->globalPos();
        }
        if (index.isValid())
            popUp(index, at);
        return true;
    }
    if (watched != m_view || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const QModelIndex index = m_view->currentIndex();
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
        openPage(index);
        return true;
    }
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
        if (index.isValid())
            m_controller.remove(index.data(ShopperListModel::AddressRole).toByteArray());
        return true;
    }
    if (opensMenu(key)) {
        if (index.isValid()) {
            m_view->scrollTo(index);
            popUp(index, m_view->viewport()->mapToGlobal(m_view->visualRect(index).bottomLeft()));
        }
        return true;
    }
    return false;
}

void ShopperListWindow::openPage(const QModelIndex &index) const
{
    if (index.isValid())
        openInBrowser(gbkToUnicode(m_model->entry(index.row()).address));
}

void ShopperListWindow::popUp(const QModelIndex &index, QPoint globalPos)
{
    const ShopperList::Entry entry = m_model->entry(index.row());
    const QByteArray address = entry.address;
    const bool started = index.data(ShopperListModel::StartedRole).toBool();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("清单菜单"));
    // By address: a tick while the menu is open may order the rows anew.
    menu.addAction(QStringLiteral("打开商品页"), this, [address] { openInBrowser(gbkToUnicode(address)); });
    menu.addAction(QStringLiteral("复制商品链接"), this,
                   [address] { QGuiApplication::clipboard()->setText(gbkToUnicode(address)); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("取消提醒"), this,
                   [this, address] { m_controller.setChosen(address, false); })
        ->setEnabled(entry.chosen);
    menu.addAction(QStringLiteral("取消关注"), this,
                   [this, address] { m_controller.setWatched(address, false); })
        ->setEnabled(entry.watched);
    QAction *opens =
        menu.addAction(QStringLiteral("到点打开"), this, [this, address, on = !entry.opensAtStart] {
            m_controller.setOpensAtStart(address, on);
        });
    opens->setCheckable(true);
    opens->setChecked(entry.opensAtStart);
    // Opening at a start that has passed, or that is not known, could never come true; turning it
    // off always can.
    const bool hasStart = ShopperListController::startOf(entry.time, {}).has_value();
    opens->setEnabled(entry.opensAtStart || (hasStart && !started));
    menu.exec(globalPos);
}
