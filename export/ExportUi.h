#pragma once

#include "export/ExportFormat.h"
#include "files/FileError.h"

#include <QString>

#include <optional>
#include <vector>

// What an export asks of the window: the save dialog and the message box. The window words them.
class ExportUi
{
public:
    struct Choice
    {
        QString path;
        int fileType = 0; // index into the offered file types
    };

    virtual ~ExportUi() = default;

    // What an export says at its end when it wrote no file for want of rows, or wrote it.
    enum class Outcome { NoData, Exported };

    // On the window thread. The dialog offers a file type for each of `formats`, the first
    // selected when it opens. nullopt when the dialog was cancelled or closed.
    virtual std::optional<Choice> askSavePath(const std::vector<ExportFormat> &formats) = 0;
    // A message box titled "信息：". From any thread; returns at once.
    virtual void showOutcome(Outcome outcome) = 0;
    // A message box saying why the file at `path` could not be written, in the window's words.
    virtual void showWriteFailure(const QString &path, const FileError &error) = 0;
};
