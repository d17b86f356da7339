#pragma once

#include "export/ExportUi.h"

class QWidget;

// The save dialog 通用对话框1 and the message box, as both exports use them. One instance
// serves both exports and remembers the path last confirmed in either, for this run only. The
// dialog refuses a name in a folder that does not exist.
class SaveDialogExportUi : public ExportUi
{
public:
    explicit SaveDialogExportUi(QWidget *parent);

    std::optional<QString> askSavePath(const QByteArray &filter, const QString &defaultSuffix) override;
    void showMessage(const QByteArray &text) override;

private:
    QWidget *m_parent;
    QString m_lastPath;
};
