/*
 * Checks that StartTimeReader, which reads a time of day in place and puts it on the current day,
 * agrees with writing out the whole date-time text and parsing it. Texts come as GBK bytes: fixed
 * rows, a list of awkward texts, 20000 random ones and megabyte-long ones. Results are compared as
 * wall-clock text, so an invalid result shows as "invalid". The alert checks compare the reader's
 * arithmetic with secondsBetween on the built text, and finally run ReminderClock.tick on a
 * FixedClock. main sets a Berlin zone so that skipped and repeated hours occur.
 */
#include "ReminderFixtures.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "core/Text.h"
#include "reminder/DateTimeText.h"
#include "reminder/ReminderClock.h"
#include "reminder/StartTimeReader.h"

#include <QRandomGenerator>
#include <QTest>


namespace {

// Date-times compare by their wall-clock fields: an hour the clock repeats in autumn may
// resolve to either of its two instants, depending on earlier conversions.
QString wall(const QDateTime &t)
{
    return t.isValid() ? t.toString("yyyy-MM-dd HH:mm:ss") : QString("invalid");
}

// The start time exactly as written out: the whole text is built, then read.
QDateTime plainStart(const QDateTime &now, const QByteArray &time)
{
    // Builds the date text, then the time with each ':' turned into 时, then 分0秒; for example,
    // "10:00" becomes the date followed by 10时00分0秒.
    return parseDateTime(dateText(now) + replaceText(time, ":", GBK("时"), true) + GBK("分0秒"));
}

// The start as the reminder reads it: the time of day once, put on the current day.
QDateTime readStart(const QDateTime &now, const QByteArray &time)
{
    // Unreadable text and a second that does not exist on today's date, such as one the clock
    // skips, both give the smallest date-time, as the built text does.
    const std::optional<int> second = StartTimeReader::secondOfDay(time);
    if (!second || !StartTimeReader(now).existsToday(*second))
        return smallestDateTime();
    // For "9:5", secondOfDay gives 9 * 3600 + 5 * 60 = 32700, and 32700 / 3600 = 9, 32700 / 60 %
    // 60 = 5, 32700 % 60 = 0, so the start is 09:05:00.
    return QDateTime(now.date(), QTime(*second / 3600, *second / 60 % 60, *second % 60));
}

bool alertsNow(const QDateTime &now, const QByteArray &time)
{
    const std::optional<int> second = StartTimeReader::secondOfDay(time);
    const StartTimeReader reader(now);
    // An alert is due only when the start lies exactly 300 s after now in the reader's seconds;
    // for 10:00, that is at 9:55:00 and no other second.
    return second && reader.existsToday(*second) && reader.todayAt(*second) - reader.nowSeconds() == 300;
}

// Texts where reading in place could part from reading the built text.
QList<QByteArray> trickyTimes()
{
    // Lone high bytes stand alone or are cut short next to digits and separators, to show how a
    // half GBK character is read in place.
    return {"10:00",
            "9:5",
            "09:05",
            "24:00",
            "23:59",
            "0:00",
            "00:03",
            "10:00:30",
            "10:0030",
            "1000",
            "100",
            "10",
            "1",
            "",
            ":",
            "::",
            ":00",
            "10:",
            "10::00",
            "123:00",
            "10:000",
            "10:60",
            "10.00",
            "10-00",
            "10/00",
            "10 00",
            " 10:00",
            "10:00 ",
            "-5:00",
            "abc",
            "10:00abc",
            GBK("10时00"),
            GBK("10时00分"),
            GBK("10分00"),
            GBK("10秒"),
            GBK("秒"),
            GBK("分"),
            GBK("10:00秒"),
            GBK("１０：００"),
            GBK("10：00"),
            GBK("１０:００"),
            GBK("10　00"),
            GBK("十点"),
            GBK("9时5"),
            "\xB0",
            "\xA3",
            "10:0\xB0",
            "10:0\xA3",
            "\xB0:10",
            "10\xB0:00",
            "10:\xC3",
            "10:0\xC3",
            "\xA3\xB1\xA3\xB0:00",
            "\x80:",
            "9:55\xB7"};
}

QList<QDateTime> assortedNows()
{
    // The nows cover an ordinary day, just before midnight, a leap day, before 1970, year 100 and
    // the end of year 9999. They also include 1:58 before Berlin's spring skip and 2:25 inside its
    // repeated autumn hour.
    return {at(2014, 6, 6, 9, 55),        at(2014, 6, 6, 23, 58), at(2012, 2, 29, 9, 0),
            at(1969, 12, 31, 23, 59, 59), at(100, 1, 1, 0, 5),    at(9999, 12, 31, 23, 55),
            at(2014, 3, 30, 1, 58),       at(2014, 10, 26, 2, 25)};
}

} // namespace

class TestStartTimeReader : public QObject
{
    Q_OBJECT

private slots:
    void startTimeIsReadOnTheCurrentDay_data();
    void startTimeIsReadOnTheCurrentDay();
    void readingInPlaceMatchesReadingTheBuiltText();
    void randomTimesReadInPlaceMatchReadingTheBuiltText();
    void longTimesReadInPlaceMatchReadingTheBuiltText_data();
    void longTimesReadInPlaceMatchReadingTheBuiltText();
    void anOfferAlertsOnlyInTheSecondFiveMinutesBefore_data();
    void anOfferAlertsOnlyInTheSecondFiveMinutesBefore();
};

void TestStartTimeReader::startTimeIsReadOnTheCurrentDay_data()
{
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("start");
    const QDateTime morning = at(2014, 6, 6, 9, 0);
    // Year 100 is where the smallest date-time lies, so it stands for "no time" in these rows.
    const QDateTime smallest = at(100, 1, 1);
    QTest::newRow("10:00 is ten o'clock today") << QByteArray("10:00") << morning << at(2014, 6, 6, 10);
    QTest::newRow("9:5 is five past nine") << QByteArray("9:5") << morning << at(2014, 6, 6, 9, 5);
    QTest::newRow("24:00 is no time") << QByteArray("24:00") << morning << smallest;
    QTest::newRow("a time with seconds is no time") << QByteArray("10:00:30") << morning << smallest;
    QTest::newRow("words are no time") << GBK("上午十点") << morning << smallest;
    // An empty text is read as 0:00, the midnight that begins the current day.
    QTest::newRow("an empty time is midnight today") << QByteArray() << morning << at(2014, 6, 6);
    QTest::newRow("full-width digits and colon are read")
        << GBK("１０：００") << morning << at(2014, 6, 6, 10);
    // The time is put on the current day, not the next one, so it lies 23 h 55 min in the past.
    QTest::newRow("00:03 seen the evening before lies in the past")
        << QByteArray("00:03") << at(2014, 6, 6, 23, 58) << at(2014, 6, 6, 0, 3);
    QTest::newRow("29 February of a leap year is today")
        << QByteArray("10:00") << at(2012, 2, 29, 9) << at(2012, 2, 29, 10);
    QTest::newRow("a dot separates hour and minutes")
        << QByteArray("10.30") << morning << at(2014, 6, 6, 10, 30);
    QTest::newRow("a dash separates hour and minutes")
        << QByteArray("10-30") << morning << at(2014, 6, 6, 10, 30);
    QTest::newRow("a slash separates hour and minutes")
        << QByteArray("10/30") << morning << at(2014, 6, 6, 10, 30);
    QTest::newRow("时 separates hour and minutes") << GBK("10时30") << morning << at(2014, 6, 6, 10, 30);
    QTest::newRow("a blank is no separator after the hour") << QByteArray("10 30") << morning << smallest;
    QTest::newRow("分 after the minutes is one 分 too many") << GBK("10:30分") << morning << smallest;
    QTest::newRow("minutes past 59 are no time") << QByteArray("10:60") << morning << smallest;
    QTest::newRow("year 100 keeps its date")
        << QByteArray("0:03") << at(100, 1, 1, 0, 0, 1) << at(100, 1, 1, 0, 3);
    QTest::newRow("a moment the clock skips is no time")
        << QByteArray("2:30") << at(2014, 3, 30, 1, 0) << smallest;
}

void TestStartTimeReader::startTimeIsReadOnTheCurrentDay()
{
    QFETCH(QByteArray, time);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, start);
    QCOMPARE(wall(plainStart(now, time)), wall(start));
    QCOMPARE(wall(readStart(now, time)), wall(start));
}

void TestStartTimeReader::readingInPlaceMatchesReadingTheBuiltText()
{
    for (const QDateTime &now : assortedNows()) {
        for (const QByteArray &time : trickyTimes()) {
            const QDateTime expected = plainStart(now, time);
            // Printed on failure, as hex, so that bytes which are not ASCII show exactly.
            const QByteArray where = dateTimeText(now).toHex() + " / " + time.toHex();
            QVERIFY2(wall(readStart(now, time)) == wall(expected), where.constData());
            // The reader must alert exactly when the built text lies 300 s ahead of now.
            QVERIFY2(alertsNow(now, time) == (secondsBetween(expected, now) == 300), where.constData());
        }
    }
}

void TestStartTimeReader::randomTimesReadInPlaceMatchReadingTheBuiltText()
{
    // ":" is listed twice, which makes a colon twice as likely as any other piece.
    const QList<QByteArray> pieces = {
        "0",       "1",       "2",       "3",    "5",    "9",       "00",      "55",      ":",
        ":",       ".",       "-",       "/",    " ",    GBK("时"), GBK("分"), GBK("秒"), GBK("日"),
        GBK("："), GBK("５"), GBK("　"), "\xB0", "\xA3", "\xC3",    "a"};
    // A fixed seed draws the same 20000 texts on every run, so a failure can be repeated.
    QRandomGenerator random(20140606);
    const QList<QDateTime> nows = assortedNows();
    for (int i = 0; i < 20000; ++i) {
        QByteArray time;
        // bounded(1, 7) excludes 7, so each text has 1 to 6 pieces.
        for (int n = int(random.bounded(1, 7)); n > 0; --n)
            time += pieces[random.bounded(int(pieces.size()))];
        const QDateTime now = nows[random.bounded(int(nows.size()))];
        const QDateTime expected = plainStart(now, time);
        const QByteArray where = dateTimeText(now).toHex() + " / " + time.toHex();
        QVERIFY2(wall(readStart(now, time)) == wall(expected), where.constData());
        QVERIFY2(alertsNow(now, time) == (secondsBetween(expected, now) == 300), where.constData());
    }
}

void TestStartTimeReader::longTimesReadInPlaceMatchReadingTheBuiltText_data()
{
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<bool>("alerts");
    // 1 << 20 is 1048576 bytes.
    constexpr int Long = 1 << 20;
    QTest::newRow("a time followed by a megabyte of letters")
        << QByteArray("10:00") + QByteArray(Long, 'x') << false;
    QTest::newRow("a time with its seconds sign followed by a megabyte of letters")
        << GBK("10:00分0秒") + QByteArray(Long, 'x') << true;
    QTest::newRow("a megabyte of digits") << QByteArray(Long, '1') << false;
    QTest::newRow("a megabyte of colons") << QByteArray(Long, ':') << false;
    QTest::newRow("a megabyte of blanks after the time")
        << QByteArray("10:00") + QByteArray(Long, ' ') << false;
    // Long / 2 = 524288 copies of a two-byte character make one MiB.
    QTest::newRow("a megabyte of full-width digits") << GBK("１").repeated(Long / 2) << false;
    QTest::newRow("a time followed by a megabyte of lead bytes")
        << QByteArray("10:") + QByteArray(Long, '\xB0') << false;
}

void TestStartTimeReader::longTimesReadInPlaceMatchReadingTheBuiltText()
{
    QFETCH(QByteArray, time);
    QFETCH(bool, alerts);
    // At 9:55, any text read as 10:00 would alert.
    const QDateTime now = at(2014, 6, 6, 9, 55);
    QCOMPARE(wall(readStart(now, time)), wall(plainStart(now, time)));
    QCOMPARE(alertsNow(now, time), alerts);
}

void TestStartTimeReader::anOfferAlertsOnlyInTheSecondFiveMinutesBefore_data()
{
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("alerts");
    QTest::newRow("10:00 alerts at 9:55:00") << QByteArray("10:00") << at(2014, 6, 6, 9, 55) << 1;
    QTest::newRow("10:00 is quiet at 9:54:59") << QByteArray("10:00") << at(2014, 6, 6, 9, 54, 59) << 0;
    QTest::newRow("10:00 is quiet at 9:55:01") << QByteArray("10:00") << at(2014, 6, 6, 9, 55, 1) << 0;
    QTest::newRow("9:5 alerts at 9:00:00") << QByteArray("9:5") << at(2014, 6, 6, 9) << 1;
    QTest::newRow("00:03 is quiet the evening before") << QByteArray("00:03") << at(2014, 6, 6, 23, 58) << 0;
    QTest::newRow("an empty time is quiet at 23:55") << QByteArray() << at(2014, 6, 6, 23, 55) << 0;
    QTest::newRow("24:00 is quiet at 23:55") << QByteArray("24:00") << at(2014, 6, 6, 23, 55) << 0;
    QTest::newRow("a row kept until the next day alerts again")
        << QByteArray("10:00") << at(2014, 6, 7, 9, 55) << 1;
    QTest::newRow("full-width digits alert too") << GBK("１０：００") << at(2014, 6, 6, 9, 55) << 1;
    QTest::newRow("a start the clock skips is quiet") << QByteArray("2:03") << at(2014, 3, 30, 1, 58) << 0;
    QTest::newRow("a start right after the skipped hour is quiet")
        << QByteArray("3:00") << at(2014, 3, 30, 1, 55) << 0;
    QTest::newRow("an offer on a day before 1970 alerts")
        << QByteArray("10:00") << at(1969, 7, 20, 9, 55) << 1;
    QTest::newRow("an offer in year 100 alerts") << QByteArray("0:10") << at(100, 1, 1, 0, 5) << 1;
}

void TestStartTimeReader::anOfferAlertsOnlyInTheSecondFiveMinutesBefore()
{
    QFETCH(QByteArray, time);
    QFETCH(QDateTime, now);
    QFETCH(int, alerts);
    ItemTable table;
    // The table gets one row with this start time, and the clock is fixed at now.
    fillTimes(table, {time});
    FixedClock clock;
    clock.set(now);
    // The count of alerts one tick reports must be the expected 0 or 1.
    QCOMPARE(int(ReminderClock(table, clock).tick(true).alerts.size()), alerts);
}

int main(int argc, char *argv[])
{
    // A zone with daylight saving, so that local time is more than a fixed offset.
    qputenv("TZ", "Europe/Berlin");
    // The event loop needs no GUI, so a QCoreApplication is enough.
    QCoreApplication app(argc, argv);
    TestStartTimeReader test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_starttimereader.moc"
