/*
 * Turns a FileError or a ShopperList::Problem into the message the window shows. FileError kinds
 * with no text of their own end at a generic message carrying the raw error number. Open and read
 * failures of a list turn their errno into a FileError and reuse of, so both share one wording.
 */
#include "ui/FileErrorText.h"

#include <QFile>

QString FileErrorText::of(const FileError &error)
{
    switch (error.kind) {
    case FileError::None:
        // None has no message; like Other, it falls out of the switch to the numbered fallback.
        break;
    case FileError::DiskFull:
        return QStringLiteral("磁盘已满");
    case FileError::QuotaExceeded:
        return QStringLiteral("超出磁盘配额");
    case FileError::TooLarge:
        return QStringLiteral("文件超过允许的大小");
    case FileError::PermissionDenied:
        return QStringLiteral("没有权限");
    case FileError::ReadOnlyDisk:
        return QStringLiteral("磁盘只读");
    case FileError::NotWritable:
        return QStringLiteral("不可写入");
    case FileError::NoFolder:
        return QStringLiteral("文件夹不存在");
    case FileError::IsFolder:
        return QStringLiteral("这是一个文件夹");
    case FileError::InUse:
        return QStringLiteral("文件正被使用");
    case FileError::NameTooLong:
        return QStringLiteral("文件名太长");
    case FileError::LinkLoop:
        return QStringLiteral("链接层数太多");
    case FileError::ForeignLink:
        return QStringLiteral("%1 是其他用户在公共文件夹中建立的链接，不会跟随")
            .arg(QFile::decodeName(error.path));
    case FileError::NotRegular:
        return QStringLiteral("不是普通文件");
    case FileError::NoDevice:
        return QStringLiteral("设备不可用");
    case FileError::ReaderGone:
        return QStringLiteral("读取的一方已关闭");
    case FileError::DiskError:
        return QStringLiteral("磁盘读写错误");
    case FileError::Cancelled:
        return QStringLiteral("已取消");
    case FileError::Closed:
        return QStringLiteral("描述符没有打开");
    case FileError::NoFreeName:
        return QStringLiteral("旁边已有太多同名文件");
    case FileError::Other:
        break;
    }
    // Reached for None, Other and any value outside the listed kinds; for example, an error of 13
    // gives the generic text with 13 in it.
    return QStringLiteral("系统错误 %1").arg(error.error);
}

QString FileErrorText::ofList(const ShopperList::Problem &problem)
{
    switch (problem.kind) {
    case ShopperList::Problem::TooLarge:
        // Here number is the size limit in MB, not the file's own size.
        return QStringLiteral("文件太大（超过 %1 MB）").arg(problem.number);
    case ShopperList::Problem::TooManyEntries:
        return QStringLiteral("条目太多（最多 %1 条）").arg(problem.number);
    case ShopperList::Problem::NotJson:
        // Here number is the byte offset where the JSON parse failed.
        return QStringLiteral("不是有效的 JSON 文本（第 %1 字节处）").arg(problem.number);
    case ShopperList::Problem::NoVersion:
        return QStringLiteral("没有清单的版本号");
    case ShopperList::Problem::OtherVersion:
        return QStringLiteral("清单版本 %1 不是本程序能读的版本").arg(problem.number);
    case ShopperList::Problem::NoOffers:
        return QStringLiteral("没有商品列表，或多于 %1 条").arg(problem.number);
    case ShopperList::Problem::BadEntry:
        return QStringLiteral("第 %1 条商品格式不对").arg(problem.number);
    case ShopperList::Problem::NotAFile:
        return QStringLiteral("不是普通文件");
    case ShopperList::Problem::CannotOpen:
        // errno goes through FileError::fromErrno, so the reason in brackets uses of's wording.
        return QStringLiteral("无法打开（%1）").arg(of(FileError::fromErrno(problem.error)));
    case ShopperList::Problem::CannotRead:
        return QStringLiteral("无法读取（%1）").arg(of(FileError::fromErrno(problem.error)));
    }
    // Reached only for a kind value that none of the cases above handles.
    return QStringLiteral("不是清单");
}
