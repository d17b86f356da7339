#pragma once

#include "export/ExportUi.h"

#include <atomic>

class QWidget;

// The save dialog 通用对话框1 and the message box, as the exports use them. One instance
// serves every export and remembers the folder and name last confirmed, for this run only;
// the dialog opens with them and the suffix of its own file type. The dialog refuses a name in
// a folder that does not exist.
class SaveDialogExportUi : public ExportUi
{
public:
    explicit SaveDialogExportUi(QWidget *parent);

    std::optional<Choice> askSavePath(const std::vector<ExportFormat> &formats) override;
    void showOutcome(Outcome outcome) override;
    void showWriteFailure(const QString &path, const FileError &error) override;

    // The window is closing: no box opens any more.
    void release() { m_released = true; }

private:
    void showMessage(const QByteArray &text);

    QWidget *m_parent;
    QString m_lastPath;
    std::atomic<bool> m_released{false};
};
