#include "cli/Reasons.h"

#include "cli/Translation.h"

#include <QHash>

#include <cerrno>

namespace Reasons {

QString ofFetch(const PageFailure &failure)
{
    switch (failure.error) {
    case FetchError::None:
        return CollectText::tr("the server answered with error %1").arg(failure.status);
    case FetchError::InvalidAddress:
        return CollectText::tr("invalid address");
    case FetchError::HostNotFound:
        return CollectText::tr("server not found");
    case FetchError::ConnectionRefused:
        return CollectText::tr("connection refused");
    case FetchError::CouldNotConnect:
        return CollectText::tr("cannot connect to the server");
    case FetchError::SecureConnection:
        return CollectText::tr("secure connection failed");
    case FetchError::TimedOut:
        return CollectText::tr("connection timed out");
    case FetchError::Interrupted:
        return CollectText::tr("transfer interrupted");
    case FetchError::BadRedirect:
        return CollectText::tr("invalid redirect");
    case FetchError::Cancelled:
    case FetchError::Other:
        break;
    }
    return CollectText::tr("network error");
}

QString ofWriter(const QString &writerReason)
{
    static const QHash<QString, const char *> known{
        {QStringLiteral("磁盘已满"), QT_TRANSLATE_NOOP("CollectText", "disk full")},
        {QStringLiteral("超出磁盘配额"), QT_TRANSLATE_NOOP("CollectText", "disk quota exceeded")},
        {QStringLiteral("文件超过允许的大小"), QT_TRANSLATE_NOOP("CollectText", "file too large")},
        {QStringLiteral("没有权限"), QT_TRANSLATE_NOOP("CollectText", "permission denied")},
        {QStringLiteral("磁盘只读"), QT_TRANSLATE_NOOP("CollectText", "read-only file system")},
        {QStringLiteral("不可写入"), QT_TRANSLATE_NOOP("CollectText", "not writable")},
        {QStringLiteral("文件夹不存在"), QT_TRANSLATE_NOOP("CollectText", "no such folder")},
        {QStringLiteral("这是一个文件夹"), QT_TRANSLATE_NOOP("CollectText", "is a folder")},
        {QStringLiteral("文件正被使用"), QT_TRANSLATE_NOOP("CollectText", "file in use")},
        {QStringLiteral("文件名太长"), QT_TRANSLATE_NOOP("CollectText", "file name too long")},
        {QStringLiteral("链接层数太多"),
         QT_TRANSLATE_NOOP("CollectText", "too many levels of symbolic links")},
        {QStringLiteral("设备不可用"), QT_TRANSLATE_NOOP("CollectText", "device not available")},
        {QStringLiteral("读取的一方已关闭"), QT_TRANSLATE_NOOP("CollectText", "the reader has gone")},
        {QStringLiteral("磁盘读写错误"), QT_TRANSLATE_NOOP("CollectText", "input/output error")},
        {QStringLiteral("已取消"), QT_TRANSLATE_NOOP("CollectText", "cancelled")},
    };
    const auto found = known.constFind(writerReason);
    if (found != known.constEnd())
        return CollectText::tr(found.value());
    static const QString systemError = QStringLiteral("系统错误 ");
    if (writerReason.startsWith(systemError))
        return ofErrno(writerReason.mid(systemError.size()).toInt());
    // A reason the command has no words for yet is said as the window says it.
    return writerReason;
}

QString ofErrno(int error)
{
    switch (error) {
    case ENOSPC:
        return CollectText::tr("disk full");
    case EDQUOT:
        return CollectText::tr("disk quota exceeded");
    case EFBIG:
        return CollectText::tr("file too large");
    case EIO:
        return CollectText::tr("input/output error");
    case EBADF:
        return CollectText::tr("standard output is closed");
    default:
        return CollectText::tr("system error %1").arg(error);
    }
}

} // namespace Reasons
