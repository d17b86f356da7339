#pragma once

#include "files/FileError.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <optional>

// What an export asks of the window: the save dialog and the message box.
class ExportUi
{
public:
    struct Choice
    {
        QString path;
        int fileType = 0; // index into the offered file types
    };

    virtual ~ExportUi() = default;

    // On the window thread. `fileTypes` are GBK "display name|pattern" pairs such as
    // "txt文件|*.txt", the first selected when the dialog opens. nullopt when the dialog was
    // cancelled or closed.
    virtual std::optional<Choice> askSavePath(const QByteArrayList &fileTypes) = 0;
    // A message box titled "信息：". From any thread; returns at once.
    virtual void showMessage(const QByteArray &text) = 0;
    // A message box saying why the file at `path` could not be written, in the window's words.
    virtual void showWriteFailure(const QString &path, const FileError &error) = 0;
};
