/*
 * Drives ReminderClock over an ItemTable with a FixedClock whose time each test sets, calling
 * tick() by hand and reading the Tick it returns: the current time, the alerts, the chosen starts
 * and a collection number. The cases pin down when an offer's time cell gives an alert: a 10:00
 * offer alerts at 9:55, once a day, even when ticks repeat, skip ahead or go back. A row that
 * appears after its alert second is caught up once, and an alert is given up once the start has
 * come. tick(false) stands for the unchecked reminder box: it still gives the time and the chosen
 * starts, but no alerts. Every table edit must be seen by the next tick.
 */
#include "ReminderFixtures.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "core/Text.h"
#include "reminder/DateTimeText.h"
#include "reminder/ReminderClock.h"
#include "reminder/StartTimeReader.h"

#include <QTest>

#include <functional>

namespace {

// Time texts of the tick's alerts, in the order the tick gives them.
QByteArrayList alertTimes(const ReminderClock::Tick &tick)
{
    QByteArrayList times;
    for (const ReminderClock::Offer &offer : tick.alerts)
        times.append(offer.time);
    return times;
}

using TableEdit = std::function<void(ItemTable &)>;

} // namespace

// Registers the std::function type so that QTest can hold it in a data column and QFETCH can read
// it back.
Q_DECLARE_METATYPE(TableEdit)

class TestReminderClock : public QObject
{
    Q_OBJECT

private slots:
    void offersOfOneSecondAlertTogetherOnce();
    void rowsNamingTheSameOfferAlertAsOne();
    void aMissedAlertIsCaughtUpOnce_data();
    void aMissedAlertIsCaughtUpOnce();
    void aLateTickAlertsOnceAndNeverTwice_data();
    void aLateTickAlertsOnceAndNeverTwice();
    void aLateTickTellsAChosenStartOnceAndNeverTwice_data();
    void aLateTickTellsAChosenStartOnceAndNeverTwice();
    void onlyRowsCollectedAfterTheirAlertSecondAreCaughtUp();
    void aRowWrittenBetweenTheTicksOfItsAlertSecondAlertsOnTime();
    void aRowWrittenWithTheReminderOffIsNotCaughtUpLater();
    void aRowReadWhileBeingWrittenAlertsWithItsName();
    void aTableKeptUntilTheNextDayAlertsAgain();
    void changesToTheTableReachTheReminder_data();
    void changesToTheTableReachTheReminder();
    void theUncheckedBoxKeepsTheClockAndAlertsNothing();
    void aHeaderOnlyTableShowsTheClockOnly();
};

void TestReminderClock::offersOfOneSecondAlertTogetherOnce()
{
    ItemTable table;
    // At 9:55 only the two 10:00 rows are due; 10:30 is not yet due, and 'garbage' and '9:5' never
    // alert.
    fillTimes(table, {"10:00", "10:30", "10:00", "garbage", "9:5"});
    FixedClock clock(at(2014, 6, 6, 9, 55));
    ReminderClock reminder(table, clock);
    const QByteArrayList both = {"10:00", "10:00"};
    QCOMPARE(alertTimes(reminder.tick(true)), both);
    QVERIFY(reminder.tick(true).alerts.empty()); // the second tick of the same second
    // One second later the same offers stay quiet: each alerts once.
    clock.set(at(2014, 6, 6, 9, 55, 1));
    QVERIFY(reminder.tick(true).alerts.empty());
}

void TestReminderClock::rowsNamingTheSameOfferAlertAsOne()
{
    ItemTable table;
    fillTimes(table, {"10:00", "10:00", "10:00"});
    // Rows 1 and 2 now share their column-1 value, and only row 3 has a column-7 URL; the expected
    // alerts are rows 1 and 3, so the pair counts as one offer and row 1 speaks for it.
    table.setCell(2, 1, table.getCell(1, 1).value());
    table.setCell(3, 7, "http://127.0.0.1/item/3.htm");
    FixedClock clock(at(2014, 6, 6, 9, 55));
    ReminderClock reminder(table, clock);
    const ReminderClock::Tick tick = reminder.tick(true);
    QCOMPARE(int(tick.alerts.size()), 2);
    QCOMPARE(tick.alerts[0].rowId, table.rowId(1));
    QCOMPARE(tick.alerts[1].rowId, table.rowId(3));
}

void TestReminderClock::aMissedAlertIsCaughtUpOnce_data()
{
    // Each row gives when the offer is collected, how many collections there are, and the seconds
    // at which the 10:00 offer is expected to alert.
    QTest::addColumn<QTime>("collectedAt");
    QTest::addColumn<int>("collections");
    QTest::addColumn<QList<QTime>>("alertTicks");
    const QTime second = QTime(9, 55);
    // Collected one second before its alert second, the row alerts normally at 9:55.
    QTest::newRow("collected at start - 5:01 alerts at its own second")
        << QTime(9, 54, 59) << 1 << QList<QTime>{second};
    QTest::newRow("collected in its alert second alerts at the next tick")
        << QTime(9, 55) << 1 << QList<QTime>{second};
    // Collected after 9:55, the row was missed, and it is caught up at the first tick after it
    // appears.
    QTest::newRow("collected at start - 4:59 catches up once")
        << QTime(9, 55, 1) << 1 << QList<QTime>{QTime(9, 55, 1)};
    QTest::newRow("collected a second before the start catches up")
        << QTime(9, 59, 59) << 1 << QList<QTime>{QTime(9, 59, 59)};
    // Once the start has come there is nothing left to warn about.
    QTest::newRow("collected at the start does not alert") << QTime(10, 0) << 1 << QList<QTime>();
    QTest::newRow("collected after the start does not alert") << QTime(10, 0, 1) << 1 << QList<QTime>();
    // The second collection at 9:57 writes the same offer again; it already alerted at 9:56, so it
    // stays quiet.
    QTest::newRow("collected twice alerts once") << QTime(9, 56) << 2 << QList<QTime>{QTime(9, 56)};
    QTest::newRow("collected before its second and again after it alerts once")
        << QTime(9, 54, 59) << 2 << QList<QTime>{second};
}

// Ticks twice a second from 9:54 to 10:01 over an offer starting at 10:00 that a collection puts
// into the table at `collectedAt`; a second collection empties the table and collects it again
// a minute later.
void TestReminderClock::aMissedAlertIsCaughtUpOnce()
{
    QFETCH(QTime, collectedAt);
    QFETCH(int, collections);
    QFETCH(QList<QTime>, alertTicks);
    ItemTable table;
    FixedClock clock(at(2014, 6, 6, 9, 54));
    ReminderClock reminder(table, clock);
    QList<QTime> alerted;
    // One step per second from 9:54:00 to 10:01:00 inclusive.
    for (QTime now = QTime(9, 54); now <= QTime(10, 1); now = now.addSecs(1)) {
        for (int c = 0; c < collections; ++c) {
            // Collection c happens 60*c seconds after collectedAt; with 9:56 and two collections
            // they fall at 9:56 and 9:57.
            if (now == collectedAt.addSecs(60 * c)) {
                // Cuts the table down to its first row, dropping any offer rows before they are
                // written again.
                table.setRowCount(1);
                fillTimes(table, {"10:00", "11:00"});
                table.setCell(1, 7, "http://127.0.0.1/item/1.htm");
            }
        }
        clock.set(QDateTime(QDate(2014, 6, 6), now));
        // Two ticks per second; the second tick within the same second must not alert again.
        for (int half = 0; half < 2; ++half) {
            const ReminderClock::Tick tick = reminder.tick(true);
            for (const ReminderClock::Offer &offer : tick.alerts) {
                // The 11:00 offer is never due in this span, so only the 10:00 offer may alert.
                QCOMPARE(offer.time, QByteArray("10:00"));
                alerted.append(now);
            }
        }
    }
    QCOMPARE(alerted, alertTicks);
}

void TestReminderClock::aLateTickAlertsOnceAndNeverTwice_data()
{
    QTest::addColumn<QList<QDateTime>>("ticks");
    QTest::addColumn<QList<QDateTime>>("alertTicks");
    const QDateTime second = at(2014, 6, 6, 9, 55);
    QTest::newRow("ticks twice in each second alert in the alert second once")
        << QList<QDateTime>{at(2014, 6, 6, 9, 54, 59), second, second, at(2014, 6, 6, 9, 55, 1)}
        << QList<QDateTime>{second};
    // No tick falls at 9:55:00; the next tick alerts, and as a normal alert, since the row was
    // there before its second.
    QTest::newRow("a tick that skips the alert second alerts at the next tick")
        << QList<QDateTime>{at(2014, 6, 6, 9, 54, 59), at(2014, 6, 6, 9, 55, 2), at(2014, 6, 6, 9, 55, 3)}
        << QList<QDateTime>{at(2014, 6, 6, 9, 55, 2)};
    // A tick at 9:58 is still before the start, so it alerts then; the repeated 9:58 tick and
    // 9:58:01 stay quiet.
    QTest::newRow("a tick three minutes late alerts then, and the ticks after it are quiet")
        << QList<QDateTime>{at(2014, 6, 6, 9, 54, 59), at(2014, 6, 6, 9, 58), at(2014, 6, 6, 9, 58),
                            at(2014, 6, 6, 9, 58, 1)}
        << QList<QDateTime>{at(2014, 6, 6, 9, 58)};
    QTest::newRow("a tick a second before the start still alerts")
        << QList<QDateTime>{at(2014, 6, 6, 9, 54, 59), at(2014, 6, 6, 9, 59, 59)}
        << QList<QDateTime>{at(2014, 6, 6, 9, 59, 59)};
    // Reaching 10:00 with no tick in between gives nothing, because the start has already come.
    QTest::newRow("a machine resumed at the start gives no five-minute alert")
        << QList<QDateTime>{at(2014, 6, 6, 9, 54, 59), at(2014, 6, 6, 10, 0), at(2014, 6, 6, 10, 0, 1)}
        << QList<QDateTime>();
    QTest::newRow("a machine resumed hours later gives no alert")
        << QList<QDateTime>{at(2014, 6, 6, 9, 30), at(2014, 6, 6, 13, 0)} << QList<QDateTime>();
    // After the alert the clock goes back to 9:54:58; passing 9:55 a second time gives no new
    // alert.
    QTest::newRow("a clock set back over the alert second does not alert again")
        << QList<QDateTime>{second, at(2014, 6, 6, 9, 54, 58), second, at(2014, 6, 6, 9, 55, 1)}
        << QList<QDateTime>{second};
    // At 23:58 the 00:03 offer is five minutes away on the clock face, yet no alert is expected.
    QTest::newRow("a late tick does not alert tomorrow's offer the evening before")
        << QList<QDateTime>{at(2014, 6, 6, 23, 50), at(2014, 6, 6, 23, 58)} << QList<QDateTime>();
}

// An offer at 10:00 and one at 00:03, with the reminder on, ticked at the given moments only.
void TestReminderClock::aLateTickAlertsOnceAndNeverTwice()
{
    QFETCH(QList<QDateTime>, ticks);
    QFETCH(QList<QDateTime>, alertTicks);
    ItemTable table;
    fillTimes(table, {"10:00", "00:03"});
    FixedClock clock(ticks.first());
    ReminderClock reminder(table, clock);
    QList<QDateTime> alerted;
    for (const QDateTime &now : ticks) {
        clock.set(now);
        const ReminderClock::Tick tick = reminder.tick(true);
        for (const ReminderClock::Offer &offer : tick.alerts) {
            // An offer in the table since the first tick is never counted as caught up, however
            // late the tick comes.
            QVERIFY(!offer.caughtUp);
            alerted.append(now);
        }
    }
    QCOMPARE(alerted, alertTicks);
}

void TestReminderClock::aLateTickTellsAChosenStartOnceAndNeverTwice_data()
{
    QTest::addColumn<QList<QDateTime>>("ticks");
    QTest::addColumn<QList<QDateTime>>("startTicks");
    const QDateTime start = at(2014, 6, 6, 10, 0);
    QTest::newRow("ticks twice in each second tell the start in its second once")
        << QList<QDateTime>{at(2014, 6, 6, 9, 59, 59), start, start, at(2014, 6, 6, 10, 0, 1)}
        << QList<QDateTime>{start};
    QTest::newRow("a tick that skips the start second tells it at the next tick")
        << QList<QDateTime>{at(2014, 6, 6, 9, 59, 59), at(2014, 6, 6, 10, 0, 2), at(2014, 6, 6, 10, 0, 3)}
        << QList<QDateTime>{at(2014, 6, 6, 10, 0, 2)};
    // A tick CatchUpSeconds after the start is the last one that still tells a missed start; the
    // next row, one second later, tells nothing.
    QTest::newRow("a tick as late as the catch-up allows still tells it")
        << QList<QDateTime>{at(2014, 6, 6, 9, 59, 59), start.addSecs(ReminderClock::CatchUpSeconds)}
        << QList<QDateTime>{start.addSecs(ReminderClock::CatchUpSeconds)};
    QTest::newRow("a tick later than the catch-up lets it go")
        << QList<QDateTime>{at(2014, 6, 6, 9, 59, 59), start.addSecs(ReminderClock::CatchUpSeconds + 1)}
        << QList<QDateTime>();
    QTest::newRow("a machine resumed hours later tells nothing")
        << QList<QDateTime>{at(2014, 6, 6, 9, 30), at(2014, 6, 6, 13, 0)} << QList<QDateTime>();
    QTest::newRow("a clock set back over the start does not tell it again")
        << QList<QDateTime>{start, at(2014, 6, 6, 9, 59, 58), start, at(2014, 6, 6, 10, 0, 1)}
        << QList<QDateTime>{start};
    // The 23:59 start passes between 23:58:59 and 00:00:30 on the next date, yet it is still told
    // 90 seconds late, across midnight.
    QTest::newRow("a start just before midnight is told just after it")
        << QList<QDateTime>{at(2014, 6, 6, 23, 58, 59), at(2014, 6, 7, 0, 0, 30), at(2014, 6, 7, 0, 0, 31)}
        << QList<QDateTime>{at(2014, 6, 7, 0, 0, 30)};
}

// A chosen offer at 10:00 and one at 23:59, with the reminder off, ticked at the given moments only.
void TestReminderClock::aLateTickTellsAChosenStartOnceAndNeverTwice()
{
    QFETCH(QList<QDateTime>, ticks);
    QFETCH(QList<QDateTime>, startTicks);
    ItemTable table;
    fillTimes(table, {"10:00", "23:59"});
    table.setCell(1, 7, "http://127.0.0.1/item/1.htm");
    table.setCell(2, 7, "http://127.0.0.1/item/2.htm");
    FixedClock clock(ticks.first());
    ReminderClock reminder(table, clock);
    // Both offers are chosen by their column-7 URLs.
    reminder.setChosen({"http://127.0.0.1/item/1.htm", "http://127.0.0.1/item/2.htm"});
    QList<QDateTime> told;
    for (const QDateTime &now : ticks) {
        clock.set(now);
        // tick(false) still reports the starts of chosen offers while the reminder box is
        // unchecked.
        for (std::size_t i = 0; i < reminder.tick(false).starts.size(); ++i)
            told.append(now);
    }
    QCOMPARE(told, startTicks);
}

// The row there at 9:54:59 alerts late after a tick that skipped its second, but on its own
// account; the row collected at 9:57 is one caught up, and comes with the number of its collection.
void TestReminderClock::onlyRowsCollectedAfterTheirAlertSecondAreCaughtUp()
{
    ItemTable table;
    fillTimes(table, {"10:00"});
    FixedClock clock(at(2014, 6, 6, 9, 54, 59));
    ReminderClock reminder(table, clock);
    // The collection number before the table is rewritten, for comparison below.
    const quint64 before = reminder.tick(true).collection;
    clock.set(at(2014, 6, 6, 9, 55, 30));
    // 9:55:00 was skipped; the row was already there at 9:54:59, so this late alert is not a
    // catch-up.
    const ReminderClock::Tick late = reminder.tick(true);
    QCOMPARE(int(late.alerts.size()), 1);
    QVERIFY(!late.alerts[0].caughtUp);

    // A collection empties the table and writes it anew: the offer alerted already stays quiet.
    table.resetTable();
    // Rebuilds a header-only table, then writes the 10:00 offer again and a new offer at 9:58.
    table.setRowCount(1);
    table.writeHeader();
    fillTimes(table, {"10:00", "9:58"});
    clock.set(at(2014, 6, 6, 9, 57));
    const ReminderClock::Tick collected = reminder.tick(true);
    // Only the 9:58 offer, named 商品2, alerts: its alert second 9:53 passed before it was
    // collected, and 9:57 is still before its start; the 10:00 offer already alerted.
    QCOMPARE(int(collected.alerts.size()), 1);
    QCOMPARE(collected.alerts[0].name, GBK("商品2"));
    QVERIFY(collected.alerts[0].caughtUp);
    // The rewrite counts as exactly one new collection.
    QCOMPARE(collected.collection, before + 1);
}

void TestReminderClock::aRowWrittenBetweenTheTicksOfItsAlertSecondAlertsOnTime()
{
    ItemTable table;
    FixedClock clock(at(2014, 6, 6, 9, 55));
    ReminderClock reminder(table, clock);
    QVERIFY(reminder.tick(true).alerts.empty());
    // Written after the first tick of 9:55 but before the second, while its alert second has not
    // ended, so it alerts on time and is not caught up.
    fillTimes(table, {"10:00"});
    const ReminderClock::Tick tick = reminder.tick(true);
    QCOMPARE(int(tick.alerts.size()), 1);
    QVERIFY(!tick.alerts[0].caughtUp);
    clock.set(at(2014, 6, 6, 9, 55, 1));
    QVERIFY(reminder.tick(true).alerts.empty());
}

void TestReminderClock::aRowWrittenWithTheReminderOffIsNotCaughtUpLater()
{
    ItemTable table;
    FixedClock clock(at(2014, 6, 6, 9, 56));
    ReminderClock reminder(table, clock);
    reminder.tick(true);
    fillTimes(table, {"10:00"});
    // Seen by a tick with the box unchecked, the row is not caught up when the box is checked
    // again, even though 9:56 is past its 9:55 alert.
    QVERIFY(reminder.tick(false).alerts.empty());
    QVERIFY(reminder.tick(true).alerts.empty());
}

void TestReminderClock::aRowReadWhileBeingWrittenAlertsWithItsName()
{
    ItemTable table;
    FixedClock clock(at(2014, 6, 6, 9, 56));
    ReminderClock reminder(table, clock);
    reminder.tick(true);
    // Row 1 gets the time 10:00 but no name yet; no alert comes until the name is written, and
    // then exactly one comes, carrying that name.
    table.insertRow("10:00", 1);
    QVERIFY(reminder.tick(true).alerts.empty());
    table.setCell(1, 1, GBK("商品1"));
    const ReminderClock::Tick tick = reminder.tick(true);
    QCOMPARE(int(tick.alerts.size()), 1);
    QCOMPARE(tick.alerts[0].name, GBK("商品1"));
    QVERIFY(reminder.tick(true).alerts.empty());
}

void TestReminderClock::aTableKeptUntilTheNextDayAlertsAgain()
{
    ItemTable table;
    fillTimes(table, {"10:00"});
    FixedClock clock(at(2014, 6, 6, 9, 55));
    ReminderClock reminder(table, clock);
    QCOMPARE(int(reminder.tick(true).alerts.size()), 1);
    // Alerts are kept per day: the same row alerts again at 9:55 on the next date.
    clock.set(at(2014, 6, 7, 9, 55));
    QCOMPARE(int(reminder.tick(true).alerts.size()), 1);
}

void TestReminderClock::changesToTheTableReachTheReminder_data()
{
    QTest::addColumn<TableEdit>("edit");
    QTest::addColumn<QByteArrayList>("alertingNames");
    const QByteArray a = GBK("商品1"), b = GBK("商品2"), c = GBK("商品3");
    QTest::newRow("untouched rows alert") << TableEdit([](ItemTable &) {}) << QByteArrayList{a, b, c};
    QTest::newRow("a deleted row does not alert")
        << TableEdit([](ItemTable &table) { table.deleteRow(2); }) << QByteArrayList{a, c};
    QTest::newRow("rows the filter drops do not alert") << TableEdit([b](ItemTable &table) {
        // Deletes the rows whose column-1 value matches, which here is every name but b.
        table.deleteRowsWhere(1, [b](const QByteArray &name) { return name != b; });
    }) << QByteArrayList{b};
    QTest::newRow("rows cut off the end do not alert")
        << TableEdit([](ItemTable &table) { table.setRowCount(2); }) << QByteArrayList{a};
    QTest::newRow("an emptied table does not alert")
        << TableEdit([](ItemTable &table) { table.resetTable(); }) << QByteArrayList();
    QTest::newRow("a row whose time changed alerts at its new time only")
        << TableEdit([](ItemTable &table) { table.setCell(1, 0, "10:01"); }) << QByteArrayList{b, c};
    QTest::newRow("a row given the alerting time alerts") << TableEdit([](ItemTable &table) {
        table.setCell(1, 0, "10:01");
        table.setCell(1, 0, "10:00");
    }) << QByteArrayList{a, b, c};
    QTest::newRow("a row inserted above the others alerts in its place") << TableEdit([](ItemTable &table) {
        // Alerts follow table order, so the row inserted at 2 falls between a and b.
        table.insertRow("10:00", 2);
        table.setCell(2, 1, "inserted");
    }) << QByteArrayList{a, "inserted", b, c};
}

// Three offers starting at 10:00, known to the reminder at 9:50; the table changes; at 9:55 the
// offers still there with that time alert.
void TestReminderClock::changesToTheTableReachTheReminder()
{
    QFETCH(TableEdit, edit);
    QFETCH(QByteArrayList, alertingNames);
    ItemTable table;
    fillTimes(table, {"10:00", "10:00", "10:00"});
    FixedClock clock(at(2014, 6, 6, 9, 50));
    ReminderClock reminder(table, clock);
    // At 9:50 nothing is due, but this tick lets the reminder learn the three rows.
    QVERIFY(reminder.tick(true).alerts.empty());
    edit(table);
    // A tick after the edit, still at 9:50, so that the reminder has seen the changed table before
    // the alert second.
    reminder.tick(true);
    clock.set(at(2014, 6, 6, 9, 55));
    QByteArrayList names;
    for (const ReminderClock::Offer &offer : reminder.tick(true).alerts)
        names.append(offer.name);
    QCOMPARE(names, alertingNames);
}

void TestReminderClock::theUncheckedBoxKeepsTheClockAndAlertsNothing()
{
    ItemTable table;
    fillTimes(table, {"10:00"});
    FixedClock clock;
    clock.set(at(2014, 6, 6, 9, 55));
    const ReminderClock::Tick tick = ReminderClock(table, clock).tick(false);
    // With the box unchecked, the Tick still carries the clock's time.
    QCOMPARE(tick.now, at(2014, 6, 6, 9, 55));
    QVERIFY(tick.alerts.empty());
}

void TestReminderClock::aHeaderOnlyTableShowsTheClockOnly()
{
    ItemTable table;
    table.writeHeader();
    // writeHeader leaves exactly one row and no offers.
    QCOMPARE(table.rowCount(), 1);
    FixedClock clock;
    clock.set(at(2014, 6, 6, 9, 55, 3));
    const ReminderClock::Tick tick = ReminderClock(table, clock).tick(true);
    QCOMPARE(tick.now, at(2014, 6, 6, 9, 55, 3));
    QVERIFY(tick.alerts.empty());
}

int main(int argc, char *argv[])
{
    // A zone with daylight saving, so that local time is more than a fixed offset.
    qputenv("TZ", "Europe/Berlin");
    // TZ is set before the application object is built and before any QDateTime is made.
    QCoreApplication app(argc, argv);
    TestReminderClock test;
    // A hand-written main takes the place of the QTest macro so that TZ can be set first.
    return QTest::qExec(&test, argc, argv);
}

#include "test_reminderclock.moc"
