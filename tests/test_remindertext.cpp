/*
 * Checks the GBK bytes that ReminderText returns for the clock line and the balloon text, decoding
 * them with gbkToUnicode before comparing them with the expected words.
 */
#include "ReminderFixtures.h"
#include "core/Gbk.h"
#include "ui/ReminderText.h"

#include <QTest>

// The window's words for the reminder's clock; the tray's next start is checked at the tray.
class TestReminderText : public QObject
{
    Q_OBJECT

private slots:
    void theClockIsItsLabelAndTheDateTime_data();
    void theClockIsItsLabelAndTheDateTime();
    void theBalloonHasTheFullWidthFive();
};

void TestReminderText::theClockIsItsLabelAndTheDateTime_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("words");
    // Seconds appear only when they are non-zero, and zero minutes stay when seconds follow them.
    QTest::newRow("9:55:00 shows no seconds") << at(2014, 6, 6, 9, 55) << "系统时间：2014年6月6日9时55分";
    QTest::newRow("9:55:03 ends in seconds")
        << at(2014, 6, 6, 9, 55, 3) << "系统时间：2014年6月6日9时55分3秒";
    QTest::newRow("9:00:07 keeps zero minutes")
        << at(2014, 6, 6, 9, 0, 7) << "系统时间：2014年6月6日9时0分7秒";
    QTest::newRow("midnight shows the date alone") << at(2014, 6, 7) << "系统时间：2014年6月7日";
}

void TestReminderText::theClockIsItsLabelAndTheDateTime()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, words);
    QCOMPARE(gbkToUnicode(ReminderText::clock(now)), words);
}

void TestReminderText::theBalloonHasTheFullWidthFive()
{
    // Checked on the raw bytes as well as after decoding, so the balloon's GBK bytes must contain
    // this pair themselves.
    QVERIFY(ReminderText::balloon().contains("\xA3\xB5"));
    QCOMPARE(gbkToUnicode(ReminderText::balloon()), QString::fromUtf8("注意，还有５分钟就有秒杀了"));
}

QTEST_GUILESS_MAIN(TestReminderText)
#include "test_remindertext.moc"
