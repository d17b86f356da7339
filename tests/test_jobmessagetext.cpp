/*
 * Checks the fixed text the window shows for each job status and each job message, one data row
 * per kind. JobMessageText returns GBK bytes, and both test functions turn them back with
 * gbkToUnicode before comparing, so the expected words stay readable Unicode literals. The
 * unreadable helper builds the IndexUnreadable messages for the fetch-failure rows, which all
 * share one prefix naming the index address.
 */
#include "core/Gbk.h"
#include "ui/JobMessageText.h"

#include <QTest>

// The window's words for what a job tells it, each kind once.
class TestJobMessageText : public QObject
{
    Q_OBJECT

private slots:
    void statusWords_data();
    void statusWords();
    void messageWords_data();
    void messageWords();
};

namespace {

// Builds an IndexUnreadable message for one fixed index address; status defaults to 0, so only the
// 404 row sets one, and that row pairs it with FetchError::None.
JobMessage unreadable(FetchError error, long status = 0)
{
    return {.kind = JobMessage::IndexUnreadable, .failure = {error, status, "http://shop.example/"}};
}

} // namespace

void TestJobMessageText::statusWords_data()
{
    QTest::addColumn<JobStatus>("status");
    QTest::addColumn<QString>("words");
    // JobStatus takes its kind first and, for OfferCount, the number as its second member, as the
    // 1234 row shows; the other two kinds carry no number.
    QTest::newRow("a collection says it is loading") << JobStatus{JobStatus::Collecting} << "数据载入中...";
    QTest::newRow("a stock refresh says it is updating the stock")
        << JobStatus{JobStatus::RefreshingStock} << "库存数据更新中...";
    QTest::newRow("a job's end counts the offers")
        << JobStatus{JobStatus::OfferCount, 1234} << "秒杀商品数：1234";
}

void TestJobMessageText::statusWords()
{
    QFETCH(JobStatus, status);
    QFETCH(QString, words);
    QCOMPARE(gbkToUnicode(JobMessageText::ofStatus(status)), words);
}

void TestJobMessageText::messageWords_data()
{
    QTest::addColumn<JobMessage>("message");
    QTest::addColumn<QString>("words");
    // Stopped rows name the job by its Job member: a collection says 刷新, a stock refresh says
    // 刷新库存, and both report the offers kept, even when that is 0.
    QTest::newRow("a stopped collection names 刷新 and the rows kept")
        << JobMessage{.kind = JobMessage::Stopped, .offers = 3, .job = JobMessage::Job::Collection}
        << "刷新已停止，表格保留 3 件商品";
    QTest::newRow("a stopped stock refresh names 刷新库存")
        << JobMessage{.kind = JobMessage::Stopped, .offers = 0, .job = JobMessage::Job::StockRefresh}
        << "刷新库存已停止，表格保留 0 件商品";
    // RowBoundReached and PagesLeftUnread open alike but differ: the first says it kept the first
    // 100000 rows, the second only how many it kept, here 7.
    QTest::newRow("a collection at its bound on rows says it kept the first ones")
        << JobMessage{.kind = JobMessage::RowBoundReached, .offers = 100000}
        << "秒杀商品太多，本次只收集了前 100000 条。";
    QTest::newRow("a walk that left pages unread says how many it kept")
        << JobMessage{.kind = JobMessage::PagesLeftUnread, .offers = 7}
        << "秒杀商品太多，本次只收集了 7 条。";
    QTest::newRow("an empty table needs no stock refresh")
        << JobMessage{.kind = JobMessage::NothingToRefresh} << "亲，还没有数据呢，不用刷新库存了！";
    QTest::newRow("an empty table needs no filter")
        << JobMessage{.kind = JobMessage::NothingToFilter} << "亲，还没有数据呢，不用过滤了！";
    QTest::newRow("a stock refresh that ended says so")
        << JobMessage{.kind = JobMessage::StockRefreshed} << "库存更新完毕！";

    // Every IndexUnreadable row starts with this prefix; the address comes from the failure, and a
    // full-width colon separates it from the reason.
    const QString index = QStringLiteral("无法读取秒杀首页 http://shop.example/：");
    // With no fetch error the status decides the words; the Cancelled and Other rows show that
    // both fall back to 网络错误.
    QTest::newRow("an error page names its status")
        << unreadable(FetchError::None, 404) << index + "服务器返回错误 404";
    QTest::newRow("an address that is no web address")
        << unreadable(FetchError::InvalidAddress) << index + "地址无效";
    QTest::newRow("a host name that does not resolve")
        << unreadable(FetchError::HostNotFound) << index + "找不到服务器";
    QTest::newRow("a port nobody listens on")
        << unreadable(FetchError::ConnectionRefused) << index + "连接被拒绝";
    QTest::newRow("a host out of reach")
        << unreadable(FetchError::CouldNotConnect) << index + "无法连接服务器";
    QTest::newRow("a failed TLS handshake")
        << unreadable(FetchError::SecureConnection) << index + "安全连接失败";
    QTest::newRow("a transfer that stalled") << unreadable(FetchError::TimedOut) << index + "连接超时";
    QTest::newRow("a transfer that broke off") << unreadable(FetchError::Interrupted) << index + "传输中断";
    QTest::newRow("a redirect to another scheme")
        << unreadable(FetchError::BadRedirect) << index + "页面跳转无效";
    QTest::newRow("a cancelled fetch is a network error")
        << unreadable(FetchError::Cancelled) << index + "网络错误";
    QTest::newRow("any other failure is a network error")
        << unreadable(FetchError::Other) << index + "网络错误";

    JobMessage kept = unreadable(FetchError::ConnectionRefused);
    // tableKept adds a second line after a line break that counts the offers left in the table.
    kept.tableKept = true;
    kept.offers = 2;
    QTest::newRow("a table kept says how many offers stay")
        << kept << index + "连接被拒绝\n表格保留之前的 2 件商品。";
    // This address is 28 bytes of prefix plus 1000, so 1028 in all; the words keep only its first
    // 300 bytes and add "..." before the colon.
    const QByteArray longAddress = "http://no-such-host.invalid/" + QByteArray(1000, 'x');
    QTest::newRow("a long address is named by its start")
        << JobMessage{.kind = JobMessage::IndexUnreadable,
                      .failure = {FetchError::HostNotFound, 0, longAddress}}
        << "无法读取秒杀首页 " + QString::fromLatin1(longAddress.left(300)) + "...：找不到服务器";
}

void TestJobMessageText::messageWords()
{
    QFETCH(JobMessage, message);
    QFETCH(QString, words);
    QCOMPARE(gbkToUnicode(JobMessageText::of(message)), words);
}

QTEST_GUILESS_MAIN(TestJobMessageText)
#include "test_jobmessagetext.moc"
