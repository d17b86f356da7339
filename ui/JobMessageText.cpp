/*
 * Turns job statuses, job messages and page failures into GBK window texts: each function switches
 * on a kind and joins GBK literals with decimal numbers. of() reuses ofFailure() when the index
 * page cannot be read, and adds the kept-table sentence only when message.tableKept is set.
 */
#include "ui/JobMessageText.h"

#include "core/Gbk.h"

namespace {

// Decimal digits are ASCII bytes, which GBK shares, so they join GBK texts unchanged.
QByteArray number(long long n)
{
    return QByteArray::number(n);
}

QByteArray jobName(JobMessage::Job job)
{
    // Every job other than StockRefresh gets the general name.
    return job == JobMessage::Job::StockRefresh ? GBK("刷新库存") : GBK("刷新");
}

} // namespace

QByteArray JobMessageText::ofStatus(const JobStatus &status)
{
    switch (status.kind) {
    case JobStatus::Collecting:
        return GBK("数据载入中...");
    case JobStatus::RefreshingStock:
        return GBK("库存数据更新中...");
    case JobStatus::OfferCount:
        break;
    }
    // OfferCount, and any kind the switch does not name, ends here; with offers 12 the label is
    // followed by "12".
    return GBK("秒杀商品数：") + number(status.offers);
}

QByteArray JobMessageText::of(const JobMessage &message)
{
    switch (message.kind) {
    case JobMessage::Stopped:
        return jobName(message.job) + GBK("已停止，表格保留 ") + number(message.offers) + GBK(" 件商品");
    case JobMessage::RowBoundReached:
        return GBK("秒杀商品太多，本次只收集了前 ") + number(message.offers) + GBK(" 条。");
    case JobMessage::PagesLeftUnread:
        return GBK("秒杀商品太多，本次只收集了 ") + number(message.offers) + GBK(" 条。");
    case JobMessage::IndexUnreadable:
        return GBK("无法读取秒杀首页 ") + message.failure.shownAddress() + GBK("：") +
               ofFailure(message.failure) +
               (message.tableKept ? GBK("\n表格保留之前的 ") + number(message.offers) + GBK(" 件商品。")
                                  : QByteArray());
    case JobMessage::NothingToRefresh:
        return GBK("亲，还没有数据呢，不用刷新库存了！");
    case JobMessage::NothingToFilter:
        return GBK("亲，还没有数据呢，不用过滤了！");
    case JobMessage::StockRefreshed:
        // StockRefreshed, and any unnamed kind, takes the closing text below.
        break;
    }
    return GBK("库存更新完毕！");
}

QByteArray JobMessageText::ofFailure(const PageFailure &failure)
{
    switch (failure.error) {
    case FetchError::None:
        // With no fetch error, the failure is told by failure.status, shown as a number.
        return GBK("服务器返回错误 ") + number(failure.status);
    case FetchError::InvalidAddress:
        return GBK("地址无效");
    case FetchError::HostNotFound:
        return GBK("找不到服务器");
    case FetchError::ConnectionRefused:
        return GBK("连接被拒绝");
    case FetchError::CouldNotConnect:
        return GBK("无法连接服务器");
    case FetchError::SecureConnection:
        return GBK("安全连接失败");
    case FetchError::TimedOut:
        return GBK("连接超时");
    case FetchError::Interrupted:
        return GBK("传输中断");
    case FetchError::BadRedirect:
        return GBK("页面跳转无效");
    // Cancelled and Other share the general network-error text below.
    case FetchError::Cancelled:
    case FetchError::Other:
        break;
    }
    return GBK("网络错误");
}
