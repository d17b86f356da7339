/*
 * Checks the conversion between date-times and their GBK text. dateTimeText writes the date
 * followed by the shortest time part that is still exact, and dateText writes the date alone.
 * parseDateTime reads up to six numeric fields, each ended by its own separator as the rows below
 * show, and gives midnight of 1 January of year 100 for any text it refuses. secondsBetween counts
 * wall-clock seconds. main sets a zone with daylight saving, so the rows about skipped and
 * repeated hours test real local time.
 */
#include "core/Gbk.h"
#include "reminder/DateTimeText.h"

#include <QTest>

namespace {

// Parts left out default to zero, so at(2014, 6, 6) is midnight. The result is a local time, in
// the zone set by main.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

} // namespace

class TestDateTimeText : public QObject
{
    Q_OBJECT

private slots:
    void dateTimeTextShowsTheShortestExactTimePart_data();
    void dateTimeTextShowsTheShortestExactTimePart();
    void parseDateTimeReadsSixFieldsWithTheirSeparators_data();
    void parseDateTimeReadsSixFieldsWithTheirSeparators();
    void aWrittenDateTimeReadsBackAsItself_data();
    void aWrittenDateTimeReadsBackAsItself();
    void secondsBetweenCountsWallClockSeconds_data();
    void secondsBetweenCountsWallClockSeconds();
};

void TestDateTimeText::dateTimeTextShowsTheShortestExactTimePart_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("seconds show the whole time") << at(2014, 6, 6, 9, 55, 3) << GBK("2014年6月6日9时55分3秒");
    QTest::newRow("a whole minute drops the seconds") << at(2014, 6, 6, 9, 55) << GBK("2014年6月6日9时55分");
    QTest::newRow("a whole hour shows the hour alone") << at(2014, 6, 6, 9) << GBK("2014年6月6日9时");
    QTest::newRow("seconds in a whole hour keep zero minutes")
        << at(2014, 6, 6, 9, 0, 7) << GBK("2014年6月6日9时0分7秒");
    QTest::newRow("midnight shows the date alone") << at(2014, 12, 31) << GBK("2014年12月31日");
    QTest::newRow("one minute past midnight keeps hour zero")
        << at(2014, 12, 31, 0, 1) << GBK("2014年12月31日0时1分");
    QTest::newRow("year 100 has three digits") << at(100, 1, 1, 23, 59, 59) << GBK("100年1月1日23时59分59秒");
}

void TestDateTimeText::dateTimeTextShowsTheShortestExactTimePart()
{
    QFETCH(QDateTime, time);
    QFETCH(QByteArray, text);
    QCOMPARE(dateTimeText(time), text);
    // dateText is the text up to and including 日. indexOf finds the first of its two GBK bytes,
    // and +2 takes both.
    QCOMPARE(dateText(time), text.left(text.indexOf(GBK("日")) + 2));
}

void TestDateTimeText::parseDateTimeReadsSixFieldsWithTheirSeparators_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QDateTime>("expected");
    // Refused texts are expected to give this value. It is still a valid date-time, so the isValid
    // check below holds for them too.
    const QDateTime smallest = at(100, 1, 1);
    QTest::newRow("signs and 秒 read a full date-time")
        << GBK("2014年6月6日9时55分3秒") << at(2014, 6, 6, 9, 55, 3);
    QTest::newRow("dashes, a blank and colons separate the fields")
        << QByteArray("2014-06-06 09:55:03") << at(2014, 6, 6, 9, 55, 3);
    QTest::newRow("dots and slashes separate every field")
        << QByteArray("2014.6/6.9/55.3") << at(2014, 6, 6, 9, 55, 3);
    QTest::newRow("full-width digits, dashes, colon and blank count as ASCII")
        << GBK("２０１４－０６－０６　０９：５５：０３") << at(2014, 6, 6, 9, 55, 3);
    // Each separator belongs to one field. A blank after the year, or 年 after the month, is not
    // accepted where it stands, and the whole text is refused.
    QTest::newRow("a blank after the year is no separator") << QByteArray("2014 6 6") << smallest;
    QTest::newRow("年 after the month is no separator") << GBK("2014年6年6日") << smallest;
    QTest::newRow("日 after the year is no separator") << GBK("2014日6月6日") << smallest;
    QTest::newRow("时 after the minutes is no separator") << GBK("2014年6月6日9时55时3秒") << smallest;
    QTest::newRow("分 after the hour makes the minutes empty and the rest seconds")
        << GBK("2014年6月6日9分55秒") << at(2014, 6, 6, 9, 0, 55);
    QTest::newRow("a field with no digits reads as zero")
        << QByteArray("2014-6-6--3") << at(2014, 6, 6, 0, 3);
    QTest::newRow("a date alone is midnight") << GBK("2014年6月6日") << at(2014, 6, 6);
    // The year takes at most four digits and the other fields at most two, so extra digits spill
    // into the next field. 20141 reads as year 2014 and month 1; 123 after the date reads as hour
    // 12 and minute 3.
    QTest::newRow("a fifth year digit is read as the month") << QByteArray("20141-2-3") << at(2014, 1, 2, 3);
    QTest::newRow("a third hour digit is read as the minutes")
        << QByteArray("2014-6-6 123") << at(2014, 6, 6, 12, 3);
    QTest::newRow("seconds followed by anything but 秒 are refused")
        << QByteArray("2014-6-6 9:55:3x") << smallest;
    QTest::newRow("words after 秒 are not looked at")
        << GBK("2014年6月6日9时55分3秒以后") << at(2014, 6, 6, 9, 55, 3);
    // With nothing after the lone first byte of a two-byte character, the text can't end in 秒.
    QTest::newRow("a lead byte ending the text is no 秒") << QByteArray("2014-6-6 9:55:3\xC3") << smallest;
    QTest::newRow("29 February of a leap year is valid") << QByteArray("2012-2-29") << at(2012, 2, 29);
    QTest::newRow("29 February of a year divisible by 400 is valid")
        << QByteArray("2000-2-29") << at(2000, 2, 29);
    QTest::newRow("29 February of a year divisible by 100 is refused") << QByteArray("1900-2-29") << smallest;
    QTest::newRow("29 February of a common year is refused") << QByteArray("2013-2-29") << smallest;
    QTest::newRow("31 April is refused") << QByteArray("2014-4-31") << smallest;
    QTest::newRow("month 13 is refused") << QByteArray("2014-13-1") << smallest;
    QTest::newRow("hour 24 is refused") << QByteArray("2014-6-6 24:00") << smallest;
    QTest::newRow("minute 60 is refused") << QByteArray("2014-6-6 9:60") << smallest;
    QTest::newRow("second 60 is refused") << QByteArray("2014-6-6 9:59:60") << smallest;
    QTest::newRow("year 100 is the first valid year")
        << QByteArray("100-1-1 0:0:1") << at(100, 1, 1, 0, 0, 1);
    QTest::newRow("year 99 is refused") << QByteArray("99-12-31") << smallest;
    QTest::newRow("the last second of year 9999 is valid")
        << QByteArray("9999-12-31 23:59:59") << at(9999, 12, 31, 23, 59, 59);
    QTest::newRow("a date before 1970 is valid")
        << QByteArray("1969-12-31 23:59:59") << at(1969, 12, 31, 23, 59, 59);
    QTest::newRow("an empty text gives the smallest date-time") << QByteArray() << smallest;
    QTest::newRow("words give the smallest date-time") << GBK("明天上午") << smallest;
    // In the zone set by main, 2:30 on 30 March 2014 lies in the hour skipped in spring. On 26
    // October 2014 it lies in the hour passed twice in autumn.
    QTest::newRow("a moment the clock skips in spring gives the smallest date-time")
        << QByteArray("2014-3-30 2:30") << smallest;
    QTest::newRow("a moment the clock repeats in autumn is kept")
        << QByteArray("2014-10-26 2:30") << at(2014, 10, 26, 2, 30);
}

void TestDateTimeText::parseDateTimeReadsSixFieldsWithTheirSeparators()
{
    QFETCH(QByteArray, text);
    QFETCH(QDateTime, expected);
    const QDateTime parsed = parseDateTime(text);
    // Validity is checked first, so a refusal that returns an invalid value fails here rather than
    // in the date comparison.
    QVERIFY(parsed.isValid());
    QCOMPARE(parsed.date(), expected.date());
    QCOMPARE(parsed.time(), expected.time());
}

void TestDateTimeText::aWrittenDateTimeReadsBackAsItself_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::newRow("a morning with seconds") << at(2014, 6, 6, 9, 55, 3);
    QTest::newRow("midnight") << at(2014, 6, 6);
    QTest::newRow("the first moment of year 100") << at(100, 1, 1);
    QTest::newRow("the last moment of year 9999") << at(9999, 12, 31, 23, 59, 59);
    QTest::newRow("a leap day before 1970") << at(1904, 2, 29, 12, 0, 1);
}

void TestDateTimeText::aWrittenDateTimeReadsBackAsItself()
{
    QFETCH(QDateTime, time);
    // The whole QDateTime is compared. Midnight, written as a date alone, must therefore read back
    // as midnight.
    QCOMPARE(parseDateTime(dateTimeText(time)), time);
}

void TestDateTimeText::secondsBetweenCountsWallClockSeconds_data()
{
    QTest::addColumn<QDateTime>("a");
    QTest::addColumn<QDateTime>("b");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("five minutes ahead is 300") << at(2014, 6, 6, 10) << at(2014, 6, 6, 9, 55) << qint64(300);
    QTest::newRow("an earlier time is negative")
        << at(2014, 6, 6, 9, 55) << at(2014, 6, 6, 10) << qint64(-300);
    QTest::newRow("midnight is crossed") << at(2014, 6, 7, 0, 3) << at(2014, 6, 6, 23, 58) << qint64(300);
    // The span from year 100 to 1970 is past what a 32-bit int holds, hence the qint64 column.
    QTest::newRow("year 100 lies far back") << at(100, 1, 1) << at(1970, 1, 1) << qint64(-59011459200);
    // Between 1:00 and 4:00 on the day of the spring change, the clock shows three hours though
    // only two pass. secondsBetween counts the three.
    QTest::newRow("wall-clock hours count across the hour the clock skips")
        << at(2014, 3, 30, 4) << at(2014, 3, 30, 1) << qint64(3 * 3600);
}

void TestDateTimeText::secondsBetweenCountsWallClockSeconds()
{
    QFETCH(QDateTime, a);
    QFETCH(QDateTime, b);
    QFETCH(qint64, seconds);
    QCOMPARE(secondsBetween(a, b), seconds);
}

int main(int argc, char *argv[])
{
    // A zone with daylight saving, so that local time is more than a fixed offset.
    qputenv("TZ", "Europe/Berlin");
    // The application and the test object are set up by hand here instead of with a test macro, so
    // TZ is set before either exists.
    QCoreApplication app(argc, argv);
    TestDateTimeText test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_datetimetext.moc"
