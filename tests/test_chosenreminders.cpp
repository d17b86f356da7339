/*
 * Checks ReminderClock against a FixedClock that each test moves by hand. A table of three offers
 * is filled and the reminder ticks once before offers are picked with setChosen or setOpening.
 * Each later tick's alerts, starts and opens lists are then compared with what should fire. The
 * times show alerts due five minutes before a start (9:55 for 10:00), and starts and opens due in
 * the start second. Each of these is reported by one tick only, even when two ticks fall in the
 * same second.
 */
#include "ReminderFixtures.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "reminder/Clock.h"
#include "reminder/ReminderClock.h"

#include <QTest>

// Offers the shopper chose: they alert with the reminder's box off too, once, and again at
// their start second.
class TestChosenReminders : public QObject
{
    Q_OBJECT

private slots:
    void chosenOffersAlertWithTheBoxEitherWayAndAtTheirStart_data();
    void chosenOffersAlertWithTheBoxEitherWayAndAtTheirStart();
    void anOfferChosenLateCatchesUpOnce_data();
    void anOfferChosenLateCatchesUpOnce();
    void anOpeningOfferIsGivenOutInItsStartSecondOnce_data();
    void anOpeningOfferIsGivenOutInItsStartSecondOnce();
};

namespace {

// Keeps the offers in the order the tick lists them, so the comparisons also fix the order of a
// tick's reports.
QByteArrayList names(const std::vector<ReminderClock::Offer> &offers)
{
    QByteArrayList names;
    for (const ReminderClock::Offer &offer : offers)
        names.append(offer.name);
    return names;
}

// Two offers starting at 10:00 and one at 10:01, each at an address of its own ("a", "b", "c").
void fillOffers(ItemTable &table)
{
    // Rows 1 to 3 get the start times; column 7 holds the address that setChosen and setOpening
    // match, as start.starts[0].address being "a" shows.
    fillTimes(table, {"10:00", "10:00", "10:01"});
    for (int row = 1; row <= 3; ++row)
        table.setCell(row, 7, QByteArray(1, char('a' + row - 1)));
}

} // namespace

void TestChosenReminders::chosenOffersAlertWithTheBoxEitherWayAndAtTheirStart_data()
{
    QTest::addColumn<bool>("boxChecked");
    QTest::addColumn<QByteArrayList>("alertingNames");
    const QByteArray a = GBK("商品1"), b = GBK("商品2");
    QTest::newRow("with the box off only the chosen offer alerts") << false << QByteArrayList{a};
    // The chosen offer "a" is listed once, although both the box and its choice call for it; "c"
    // starts at 10:01 and is not yet due at 9:55.
    QTest::newRow("with the box on every offer alerts, the chosen one once") << true << QByteArrayList{a, b};
}

void TestChosenReminders::chosenOffersAlertWithTheBoxEitherWayAndAtTheirStart()
{
    QFETCH(bool, boxChecked);
    QFETCH(QByteArrayList, alertingNames);
    ItemTable table;
    fillOffers(table);
    FixedClock clock(at(2014, 6, 6, 9, 50));
    ReminderClock reminder(table, clock);
    // A first tick before anything is chosen; the tick after setChosen, still at 9:50, must stay
    // silent because 9:50 comes before any alert second.
    reminder.tick(boxChecked);
    reminder.setChosen({"a", "c"});
    QVERIFY(reminder.tick(boxChecked).alerts.empty());

    // Two ticks a second: the second tick of each second tells nothing new.
    clock.set(at(2014, 6, 6, 9, 55));
    // 9:55 is the alert second of the 10:00 offers; "c", starting at 10:01, has not reached its
    // alert second.
    QCOMPARE(names(reminder.tick(boxChecked).alerts), alertingNames);
    QVERIFY(reminder.tick(boxChecked).alerts.empty());
    clock.set(at(2014, 6, 6, 9, 59, 59));
    // One second before the start, nothing starts.
    QVERIFY(reminder.tick(boxChecked).starts.empty());
    clock.set(at(2014, 6, 6, 10, 0));
    const ReminderClock::Tick start = reminder.tick(boxChecked);
    // Only the chosen "a" starts; "b" shares the second but was never chosen, whatever the box
    // says.
    QCOMPARE(names(start.starts), QByteArrayList{GBK("商品1")});
    QCOMPARE(start.starts[0].address, QByteArray("a"));
    QVERIFY(reminder.tick(boxChecked).starts.empty());
    // An offer no longer chosen is told nothing at its start.
    reminder.setChosen({"a"});
    clock.set(at(2014, 6, 6, 10, 1));
    QVERIFY(reminder.tick(boxChecked).starts.empty());
}

void TestChosenReminders::anOfferChosenLateCatchesUpOnce_data()
{
    QTest::addColumn<QDateTime>("chosenAt");
    QTest::addColumn<bool>("boxChecked");
    QTest::addColumn<int>("alertsThen");
    QTest::newRow("chosen between its alert second and its start, it alerts at once")
        << at(2014, 6, 6, 9, 57) << false << 1;
    // With the box on, "a" already alerted at 9:55 through the box, so choosing it adds nothing.
    QTest::newRow("chosen after the box alerted it, it does not alert again")
        << at(2014, 6, 6, 9, 57) << true << 0;
    QTest::newRow("chosen before its alert second, it waits for it") << at(2014, 6, 6, 9, 54) << false << 0;
    // At 10:00:30 the start has passed, so the missed alert is dropped rather than given late.
    QTest::newRow("chosen after its start, it does not alert") << at(2014, 6, 6, 10, 0, 30) << false << 0;
}

void TestChosenReminders::anOfferChosenLateCatchesUpOnce()
{
    QFETCH(QDateTime, chosenAt);
    QFETCH(bool, boxChecked);
    QFETCH(int, alertsThen);
    ItemTable table;
    fillOffers(table);
    FixedClock clock(at(2014, 6, 6, 9, 50));
    ReminderClock reminder(table, clock);
    // The ticks at 9:50 and at 9:55, the alert second of "a", come first; the tick at chosenAt
    // before setChosen lets the test see that the next alert comes from the choice alone.
    reminder.tick(boxChecked);
    clock.set(at(2014, 6, 6, 9, 55));
    reminder.tick(boxChecked);
    clock.set(chosenAt);
    reminder.tick(boxChecked);
    reminder.setChosen({"a"});
    const ReminderClock::Tick tick = reminder.tick(boxChecked);
    QCOMPARE(int(tick.alerts.size()), alertsThen);
    // A catch-up alert is given once: the next tick at the same time is silent.
    QVERIFY(reminder.tick(boxChecked).alerts.empty());
}

void TestChosenReminders::anOpeningOfferIsGivenOutInItsStartSecondOnce_data()
{
    QTest::addColumn<QList<QDateTime>>("ticks");
    QTest::addColumn<QList<QDateTime>>("openTicks");
    const QDateTime start = at(2014, 6, 6, 10, 0);
    // Two ticks fall in the start second 10:00, and only the first opens "a".
    QTest::newRow("ticks twice a second open it in its start second once")
        << QList<QDateTime>{at(2014, 6, 6, 9, 59, 59), at(2014, 6, 6, 9, 59, 59), start, start,
                            at(2014, 6, 6, 10, 0, 1)}
        << QList<QDateTime>{start};
    // No tick falls on 10:00 itself: the first tick after it, four seconds late, opens "a", and
    // neither its repeat nor 10:00:05 opens it again.
    QTest::newRow("a window held up over its start second opens it late, once")
        << QList<QDateTime>{at(2014, 6, 6, 9, 59, 59), at(2014, 6, 6, 10, 0, 4), at(2014, 6, 6, 10, 0, 4),
                            at(2014, 6, 6, 10, 0, 5)}
        << QList<QDateTime>{at(2014, 6, 6, 10, 0, 4)};
    // An hour late counts as missed: nothing opens, not even "c", whose 10:01 start has also
    // passed.
    QTest::newRow("a machine resumed long after the start opens nothing")
        << QList<QDateTime>{at(2014, 6, 6, 9, 59, 59), at(2014, 6, 6, 11, 0)} << QList<QDateTime>();
}

// Offer "a" opens at its start, 10:00; "b" of the same second does not, and "c" opens at 10:01,
// after the ticks. The reminder's box is off and nothing is chosen: opening stands on its own.
void TestChosenReminders::anOpeningOfferIsGivenOutInItsStartSecondOnce()
{
    QFETCH(QList<QDateTime>, ticks);
    QFETCH(QList<QDateTime>, openTicks);
    ItemTable table;
    fillOffers(table);
    FixedClock clock(at(2014, 6, 6, 9, 50));
    ReminderClock reminder(table, clock);
    reminder.tick(false);
    reminder.setOpening({"a", "c"});
    QList<QDateTime> opened;
    for (const QDateTime &now : ticks) {
        clock.set(now);
        const ReminderClock::Tick tick = reminder.tick(false);
        QVERIFY(tick.alerts.empty() && tick.starts.empty());
        for (const ReminderClock::Offer &offer : tick.opens) {
            // Any open must be "a"; "b" was never passed to setOpening.
            QCOMPARE(offer.address, QByteArray("a"));
            opened.append(now);
        }
    }
    QCOMPARE(opened, openTicks);
}

int main(int argc, char *argv[])
{
    // A zone with daylight saving, so that local time is more than a fixed offset.
    qputenv("TZ", "Europe/Berlin");
    // A hand-written main in place of the QTest macro lets TZ be set before the application object
    // exists.
    QCoreApplication app(argc, argv);
    TestChosenReminders test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_chosenreminders.moc"
