#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What an export asks of the window: the save dialog and the message box.
class ExportUi
{
public:
    virtual ~ExportUi() = default;

    // The full path the user chose; nullopt when the dialog was cancelled or closed.
    // `filter` is a GBK "display name|pattern" pair, such as "txt文件|*.txt".
    virtual std::optional<QString> askSavePath(const QByteArray &filter, const QString &defaultSuffix) = 0;
    // A message box titled "信息："; returns when the user has closed it.
    virtual void showMessage(const QByteArray &text) = 0;
};
