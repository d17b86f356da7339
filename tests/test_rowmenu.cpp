// The grid's row menu, its copy and the restock watch it starts, driven as a user does on the
// offscreen platform: right clicks, the Menu key, Shift+F10 (in the grid and on a button), Ctrl+C
// and F5.
#include "LocalServers.h"
#include "MainWindowFixtures.h"
#include "maintain/RestockWatch.h"
#include "tools/sample-marketplace/SampleMarketplace.h"
#include "ui/BalloonTip.h"
#include "ui/CopiedTip.h"
#include "ui/FindBar.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace {

// Two item addresses used for column 7. A copy or the detail panel shows which row the menu acted
// on by which of the two it gives.
const char *const AddressA = "https://item.example/a.htm";
const char *const AddressB = "https://item.example/b.htm";

// Fills the name, price, a shop name, stock and address, and leaves columns 4 and 6 empty. The
// copy test expects those two as empty fields between tabs.
void appendOffer(ItemTable &table, const QByteArray &name, const QByteArray &stock, const QByteArray &address)
{
    const int row = table.rowCount();
    table.insertRow("10:00", row);
    table.setCell(row, 1, name);
    table.setCell(row, 2, "9.90");
    table.setCell(row, 3, GBK("天猫"));
    table.setCell(row, 5, stock);
    table.setCell(row, 7, address);
}

// How a user opens the row menu.
enum class Opening {
    RightClickOnCell,
    RightClickOnRowHeader,
    MenuKey,
    ShiftF10,
    // The button and find-bar cases start with the focus away from the grid, yet the menu must
    // still open for the grid's cursor row.
    MenuKeyOnButton,
    ShiftF10OnButton,
    ShiftF10InFindBar
};

} // namespace

Q_DECLARE_METATYPE(Opening)

class TestRowMenu : public QObject, MainWindowFixture
{
    Q_OBJECT

private slots:
    // Each test function gets a fresh window from the fixture.
    void init() { setUp(); }
    void cleanup() { tearDown(); }
    void theMenuActsOnTheRowItWasOpenedFor_data();
    void theMenuActsOnTheRowItWasOpenedFor();
    void copyGivesTheVisibleCellsAndTheAddressOnOneLine();
    void eachCopySaysSoAtItsRow_data();
    void eachCopySaysSoAtItsRow();
    void aCellEditorKeepsItsOwnCopy();
    void aRowWithoutAddressOffersNothingToOpenCopyOrWatch();
    void aWatchedOfferIsMarkedOnEveryRowWithItsAddress();
    void openAtStartIsACheckedEntryKeptInTheList();
    void stopEndsTheRunningJob();
    void aWatchedOfferAlertsOnRestockAndOutlivesARefresh();

private:
    // Opens the main window with two offers: table row 1 holds the first name, stock 57 and
    // AddressA, and table row 2 holds the second name, stock 0 and AddressB. They show as grid
    // rows 0 and 1. Returns null if the grid does not reach two rows within qWaitFor's timeout, so
    // callers QVERIFY the result.
    ItemGrid *openWithOffers()
    {
        MainWindow &window = openWindow();
        ItemTable &table = window.itemTable();
        table.writeHeader();
        appendOffer(table, GBK("小米手环"), "57", AddressA);
        appendOffer(table, GBK("罗技鼠标"), "0", AddressB);
        ItemGrid *grid = window.grid();
        // The key-driven openings rely on the grid having the focus.
        grid->setFocus();
        return QTest::qWaitFor([grid] { return grid->model()->rowCount() == 2; }) ? grid : nullptr;
    }

    // Chooses `entry` from the next popup menu once it is open, clicking it as a user does; what
    // the menu offered is kept in m_offered, disabled entries in brackets, checked ones after a ✓.
    void chooseWhenOpen(const QString &entry)
    {
        m_offered.clear();
        // The choice is made from a timer that polls every 10 ms, because the menu may only appear
        // while the event that opens it is being handled. The timer is parented to the window, so
        // it goes with the window if no menu ever shows.
        auto *poll = new QTimer(m_window.get());
        connect(poll, &QTimer::timeout, this, [this, poll, entry] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            poll->stop();
            poll->deleteLater();
            // Read while the menu is open, to check which row the detail panel followed.
            m_panelInMenu = control<QLineEdit>("编辑框秒杀地址")->text();
            QAction *chosen = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                const QString shown =
                    (action->isChecked() ? QStringLiteral("✓") : QString()) + action->text();
                m_offered << (action->isEnabled() ? shown : '[' + shown + ']');
                if (action->text() == entry)
                    chosen = action;
            }
            // A disabled or absent entry is not clicked; the menu is closed instead, and the test
            // then checks m_offered.
            if (chosen && chosen->isEnabled())
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
            else
                menu->close();
        });
        poll->start(10);
    }

    void open(ItemGrid *grid, Opening opening, int modelRow)
    {
        // The centre of column 1 in the target row. Only the right-click openings use it; the key
        // openings act on the current cell.
        const QPoint cell = grid->visualRect(grid->model()->index(modelRow, 1)).center();
        QHeaderView *rowHeader = grid->verticalHeader();
        // What the desktop sends for a right click; the click itself is driven under Xvfb.
        auto rightClick = [](QWidget *widget, QPoint at) {
            QContextMenuEvent request(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
            QApplication::sendEvent(widget, &request);
        };
        switch (opening) {
        case Opening::RightClickOnCell:
            rightClick(grid->viewport(), cell);
            break;
        case Opening::RightClickOnRowHeader:
            // Five pixels below the top of the section lands inside that row's header section.
            rightClick(rowHeader->viewport(),
                       QPoint(rowHeader->width() / 2, rowHeader->sectionViewportPosition(modelRow) + 5));
            break;
        case Opening::MenuKey:
            QTest::keyClick(grid, Qt::Key_Menu);
            break;
        case Opening::ShiftF10:
            QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
            break;
        // As after a message box: the focus is on a button.
        case Opening::MenuKeyOnButton:
            QTest::keyClick(control<QPushButton>("按钮刷新"), Qt::Key_Menu);
            break;
        case Opening::ShiftF10OnButton:
            QTest::keyClick(control<QPushButton>("按钮刷新"), Qt::Key_F10, Qt::ShiftModifier);
            break;
        case Opening::ShiftF10InFindBar:
            // Opening the find bar moves the focus into it, so the key goes to whichever widget
            // now holds the focus.
            m_window->findBar()->open();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
            break;
        }
    }

    QStringList m_offered;
    QString m_panelInMenu;
};

void TestRowMenu::theMenuActsOnTheRowItWasOpenedFor_data()
{
    QTest::addColumn<Opening>("opening");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");

    // The cursor stands on the first row, third column; a right click is on the second row.
    QTest::newRow("a right click on a cell moves the cursor there and opens it for that row")
        << Opening::RightClickOnCell << 1 << 1;
    QTest::newRow("a right click on a row header moves the cursor to that row's name")
        << Opening::RightClickOnRowHeader << 1 << 1;
    QTest::newRow("the Menu key opens it for the cursor row") << Opening::MenuKey << 0 << 3;
    QTest::newRow("Shift+F10 opens it for the cursor row") << Opening::ShiftF10 << 0 << 3;
    QTest::newRow("the Menu key on a button opens it for the cursor row")
        << Opening::MenuKeyOnButton << 0 << 3;
    QTest::newRow("Shift+F10 on a button opens it for the cursor row") << Opening::ShiftF10OnButton << 0 << 3;
    QTest::newRow("Shift+F10 in the find bar opens it for the cursor row")
        << Opening::ShiftF10InFindBar << 0 << 3;
}

void TestRowMenu::theMenuActsOnTheRowItWasOpenedFor()
{
    QFETCH(Opening, opening);
    QFETCH(int, row);
    QFETCH(int, column);
    ItemGrid *grid = openWithOffers();
    QVERIFY(grid);
    // The cursor is on row 0, column 3, so the key openings expect (0, 3) and the right clicks
    // expect (1, 1).
    grid->setCurrentIndex(grid->model()->index(0, 3));

    chooseWhenOpen(QStringLiteral("复制商品链接"));
    open(grid, opening, 1);
    // The copied address shows which row the menu acted on: AddressA for row 0, AddressB for row
    // 1.
    const QString address = QString::fromLatin1(row == 0 ? AddressA : AddressB);
    // For a row with an address and no job running, only 停止 is disabled.
    QCOMPARE(m_offered, QStringList({"打开商品页", "复制商品链接", "复制此行", "关注补货", "提醒我",
                                     "到点打开", "[停止]", "我的清单…"}));
    QCOMPARE(QGuiApplication::clipboard()->text(), address);
    QCOMPARE(grid->currentIndex(), grid->model()->index(row, column));
    // The table's cursor row is one past the grid row.
    QCOMPARE(m_window->itemTable().cursorRow(), row + 1);
    // The detail panel showed the menu's row while the menu was open.
    QCOMPARE(m_panelInMenu, address);
}

void TestRowMenu::copyGivesTheVisibleCellsAndTheAddressOnOneLine()
{
    ItemGrid *grid = openWithOffers();
    QVERIFY(grid);
    // Tabs and line breaks inside a name would split the copied line, so the copy shows them as
    // spaces. The expected line has one space for the tab and two for CR LF.
    m_window->itemTable().setCell(2, 1, GBK("罗技\t鼠标\r\n无线"));
    QTRY_COMPARE(grid->model()->index(1, 1).data().toString(), text(GBK("罗技\t鼠标\r\n无线")));
    grid->setCurrentIndex(grid->model()->index(1, 2));
    // The visible columns in order, separated by tabs, with the address last. Empty cells still
    // keep their tab.
    const QString line = text(GBK("10:00\t罗技 鼠标  无线\t9.90\t天猫\t\t0\t")) + AddressB;

    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), line);

    QGuiApplication::clipboard()->clear();
    chooseWhenOpen(QStringLiteral("复制此行"));
    QTest::keyClick(grid, Qt::Key_Menu);
    QCOMPARE(QGuiApplication::clipboard()->text(), line);

    // A column the user dragged open is copied where it stands; the address comes once.
    grid->setColumnWidth(7, 80);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             text(GBK("10:00\t罗技 鼠标  无线\t9.90\t天猫\t\t0\t")) + AddressB);
    // A column squeezed to width 0 counts as hidden, and its field drops out together with its
    // tab.
    grid->setColumnWidth(3, 0);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             text(GBK("10:00\t罗技 鼠标  无线\t9.90\t\t0\t")) + AddressB);
}

void TestRowMenu::eachCopySaysSoAtItsRow_data()
{
    QTest::addColumn<QString>("entry"); // of the menu; none: Ctrl+C
    QTest::addColumn<bool>("said");

    QTest::newRow("Ctrl+C says it copied") << QString() << true;
    QTest::newRow("复制此行 says it copied") << QStringLiteral("复制此行") << true;
    QTest::newRow("复制商品链接 says it copied") << QStringLiteral("复制商品链接") << true;
    QTest::newRow("关注补货 copies nothing and says nothing") << QStringLiteral("关注补货") << false;
}

void TestRowMenu::eachCopySaysSoAtItsRow()
{
    QFETCH(QString, entry);
    QFETCH(bool, said);
    ItemGrid *grid = openWithOffers();
    QVERIFY(grid);
    const QModelIndex cursor = grid->model()->index(1, 2);
    grid->setCurrentIndex(cursor);
    // Every widget's geometry before the copy, compared afterwards to show that the tip moved no
    // control.
    QHash<QWidget *, QRect> places;
    for (QWidget *widget : m_window->findChildren<QWidget *>())
        places.insert(widget, widget->geometry());

    if (entry.isEmpty()) {
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    } else {
        chooseWhenOpen(entry);
        QTest::keyClick(grid, Qt::Key_Menu);
    }
    // The tip is found as a child of the grid, although it shows as a window of its own.
    auto *tip = grid->findChild<CopiedTip *>();
    QVERIFY(tip);
    QCOMPARE(tip->isVisible(), said);
    if (!said)
        return;
    QCOMPARE(tip->text(), QStringLiteral("已复制"));
    QCOMPARE(tip->textFormat(), Qt::PlainText);
    // Just below the row, in a window of its own: no control of the window moves.
    QVERIFY(tip->isWindow());
    const QRect cell = grid->visualRect(cursor);
    // Two pixels below the bottom-left corner of the cursor cell, in screen coordinates.
    QCOMPARE(tip->pos(), grid->viewport()->mapToGlobal(cell.bottomLeft() + QPoint(0, 2)));
    for (auto place = places.cbegin(); place != places.cend(); ++place) {
        const QWidget *widget = place.key();
        // Only named widgets are compared. Qt's internal widgets, hidden widgets and separate
        // windows such as the tip are skipped.
        if (widget->isVisible() && !widget->isWindow() && !widget->objectName().isEmpty() &&
            !widget->objectName().startsWith(QLatin1String("qt_")))
            QCOMPARE(widget->geometry(), place.value());
    }
    // The tip hides itself after a while, and QTRY waits for that.
    QTRY_VERIFY(!tip->isVisible());
}

void TestRowMenu::aCellEditorKeepsItsOwnCopy()
{
    ItemGrid *grid = openWithOffers();
    QVERIFY(grid);
    grid->setCurrentIndex(grid->model()->index(0, 1));
    // F2 opens the cell editor, and Ctrl+C inside it copies only the editor's selection, not the
    // row.
    QTest::keyClick(grid, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->setSelection(0, 2);
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), text(GBK("小米")));
}

void TestRowMenu::aRowWithoutAddressOffersNothingToOpenCopyOrWatch()
{
    ItemGrid *grid = openWithOffers();
    QVERIFY(grid);
    // Table row 1 is grid row 0. With its address emptied, only the entries that need no address
    // stay enabled.
    m_window->itemTable().setCell(1, 7, "");
    QTRY_VERIFY(grid->model()->index(0, 7).data().toString().isEmpty());
    grid->setCurrentIndex(grid->model()->index(0, 1));
    chooseWhenOpen(QStringLiteral("关注补货"));
    QTest::keyClick(grid, Qt::Key_Menu);
    QCOMPARE(m_offered, QStringList({"[打开商品页]", "[复制商品链接]", "复制此行", "[关注补货]", "[提醒我]",
                                     "[到点打开]", "[停止]", "我的清单…"}));
}

void TestRowMenu::aWatchedOfferIsMarkedOnEveryRowWithItsAddress()
{
    ItemGrid *grid = openWithOffers();
    QVERIFY(grid);
    // A third row with the first offer's address, so the watch mark must reach two rows.
    appendOffer(m_window->itemTable(), GBK("小米手环（另一场）"), "3", AddressA);
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    QAbstractItemModel *model = grid->model();
    grid->setCurrentIndex(model->index(0, 1));

    chooseWhenOpen(QStringLiteral("关注补货"));
    QTest::keyClick(grid, Qt::Key_Menu);
    QVERIFY(m_window->shopperList().watchedAddresses().contains(AddressA));
    // U+2605 followed by a space is put before the displayed name of every row whose address is
    // watched: here rows 0 and 2, but not row 1.
    const QString star = QString(QChar(0x2605)) + ' ';
    QCOMPARE(model->index(0, 1).data().toString(), star + text(GBK("小米手环")));
    QCOMPARE(model->index(2, 1).data().toString(), star + text(GBK("小米手环（另一场）")));
    QCOMPARE(model->index(1, 1).data().toString(), text(GBK("罗技鼠标")));
    // The accessible text states the watch in words instead of using the star.
    QCOMPARE(model->index(0, 1).data(Qt::AccessibleTextRole).toString(), text(GBK("已关注补货，小米手环")));
    // The editor and the copy get the name alone.
    QCOMPARE(model->index(0, 1).data(Qt::EditRole).toString(), text(GBK("小米手环")));

    // On a watched row the menu offers 取消关注, which removes the address from the list and the star
    // from the name.
    chooseWhenOpen(QStringLiteral("取消关注"));
    QTest::keyClick(grid, Qt::Key_Menu);
    QVERIFY(!m_window->shopperList().watchedAddresses().contains(AddressA));
    QCOMPARE(model->index(0, 1).data().toString(), text(GBK("小米手环")));
}

void TestRowMenu::openAtStartIsACheckedEntryKeptInTheList()
{
    ItemGrid *grid = openWithOffers();
    QVERIFY(grid);
    grid->setCurrentIndex(grid->model()->index(0, 1));
    chooseWhenOpen(QStringLiteral("到点打开"));
    QTest::keyClick(grid, Qt::Key_Menu);
    // 到点打开 keeps the address in the opening set together with the row's time, but the entry is
    // neither chosen nor watched.
    QCOMPARE(m_window->shopperList().openingAddresses(), QSet<QByteArray>{AddressA});
    const ShopperList::Entry *kept = m_window->shopperList().find(AddressA);
    QVERIFY(kept && !kept->chosen && !kept->watched);
    QCOMPARE(kept->time, QByteArray("10:00"));

    // The second choice finds the entry checked and removes the address again, so the entry
    // toggles.
    chooseWhenOpen(QStringLiteral("到点打开"));
    QTest::keyClick(grid, Qt::Key_Menu);
    QVERIFY(m_offered.contains(QStringLiteral("✓到点打开")));
    QVERIFY(m_window->shopperList().openingAddresses().isEmpty());

    // An address no browser should be handed is never marked.
    m_window->itemTable().setCell(2, 7, "javascript:alert(1)");
    // Waits until the model shows the new address before opening the menu for that row.
    QTRY_COMPARE(grid->model()->index(1, 7).data(Qt::EditRole).toString(),
                 QStringLiteral("javascript:alert(1)"));
    grid->setCurrentIndex(grid->model()->index(1, 1));
    chooseWhenOpen(QStringLiteral("到点打开"));
    QTest::keyClick(grid, Qt::Key_Menu);
    QVERIFY(m_offered.contains(QStringLiteral("[到点打开]")));
    QVERIFY(m_window->shopperList().openingAddresses().isEmpty());
}

void TestRowMenu::stopEndsTheRunningJob()
{
    ItemGrid *grid = openWithOffers();
    QVERIFY(grid);
    // The stock refresh waits on a server that never answers.
    testing::SilentServer silent;
    // Row 1's address now points at the silent server, so the stock refresh blocks on it.
    m_window->itemTable().setCell(1, 7, silent.url());
    control<QPushButton>("按钮刷新库存")->click();
    QTRY_COMPARE(m_window->jobs().pendingCount(), 1);
    // The refresh runs once its page is asked for: a stop before the worker takes the job up
    // would find nothing running yet.
    QTRY_VERIFY(silent.connected());
    grid->setCurrentIndex(grid->model()->index(0, 1));
    chooseWhenOpen(QStringLiteral("停止"));
    QTest::keyClick(grid, Qt::Key_Menu);
    // 停止 is offered, and enabled, while a job runs.
    QVERIFY(m_offered.contains(QStringLiteral("停止")));
    // The job count falls to 0 even though the server never answered, so stopping aborts the
    // waiting request.
    QTRY_COMPARE(m_window->jobs().pendingCount(), 0);
}

void TestRowMenu::aWatchedOfferAlertsOnRestockAndOutlivesARefresh()
{
    SampleMarketplace market;
    QVERIFY(market.start());
    const int offer = 5; // sold out in the sample
    const SampleOffer sample = market.offers()[offer];
    QCOMPARE(sample.stock, QByteArray("0"));
    // The window opens on the sample's index page, and F5 collects its offers.
    MainWindow &window = openWindow(market.indexUrl());
    // The sample's first offers start five minutes after it does: at a slow minute's turn their
    // 到点提醒 balloon would take the restock balloon's place.
    control<QCheckBox>("提醒选择框")->setChecked(false);
    ItemGrid *grid = window.grid();
    ItemTable &table = window.itemTable();
    // A collection presses F5, then waits for no pending job, every offer shown in the grid and
    // the model's pending changes applied.
    auto collect = [&] {
        QTest::keyClick(&window, Qt::Key_F5);
        QTRY_COMPARE(window.jobs().pendingCount(), 0);
        QTRY_COMPARE(grid->model()->rowCount(), market.offerCount());
        QTRY_VERIFY(!grid->itemModel()->hasPendingChanges());
    };
    collect();
    const int modelRow = offer; // the sample's offers are the rows in crawl order
    QCOMPARE(grid->model()->index(modelRow, 7).data(Qt::EditRole).toString(), text(sample.itemUrl));

    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(modelRow, 1));
    chooseWhenOpen(QStringLiteral("关注补货"));
    // Shift+F10 opens the menu for the grid's cursor row.
    QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
    QVERIFY(window.shopperList().watchedAddresses().contains(sample.itemUrl));

    // restockAlerted carries the restocked names as a QByteArrayList in its first argument.
    QSignalSpy alerts(&window, &MainWindow::restockAlerted);
    // A round, then one that changes nothing: once the second has written the stock over a mark,
    // the first has ended and sent its alerts, so the count checked after is final.
    auto round = [&](const QByteArray &stock) {
        market.setStock(offer, stock);
        for (int i = 0; i < 2; ++i) {
            // Writes a mark that no stock read from the page equals, so seeing the stock back in
            // the cell shows that this round wrote it.
            table.setCell(modelRow + 1, 5, "?");
            window.restockWatch().roundNow();
            QTRY_COMPARE(*table.getCell(modelRow + 1, 5), stock);
        }
        // Delivers posted events, so the alerts of the finished rounds reach the window before the
        // count is read.
        QCoreApplication::processEvents();
    };
    round("3");
    // 0 → 3 raises one alert, naming the offer.
    QCOMPARE(alerts.count(), 1);
    QCOMPARE(alerts.at(0).at(0).value<QByteArrayList>(), QByteArrayList{sample.name});
    QCOMPARE(window.findChild<BalloonTip *>()->text(), text(GBK("补货：") + sample.name + GBK("（库存 3）")));
    round("0");
    // 3 → 0 is a fall and raises no alert, while the 0 → 5 that follows alerts again.
    QCOMPARE(alerts.count(), 1);
    round("5");
    QCOMPARE(alerts.count(), 2);

    // After a fresh collection the row still carries the star, and 0 → 2 still alerts, so the
    // watch outlives a refresh.
    collect();
    QVERIFY(grid->model()->index(modelRow, 1).data().toString().startsWith(QChar(0x2605)));
    round("0");
    round("2");
    QCOMPARE(alerts.count(), 3);
}

QTEST_MAIN(TestRowMenu)
#include "test_rowmenu.moc"
