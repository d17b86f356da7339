#include "ui/SaveDialogExportUi.h"

#include "core/Gbk.h"
#include "ui/InfoMessageBox.h"

#include <QFileDialog>
#include <QMessageBox>

#include <memory>

namespace {

// "txt文件|*.txt" becomes Qt's "txt文件 (*.txt)".
QString qtFilter(const QByteArray &filter)
{
    const QStringList parts = gbkToUnicode(filter).split(QLatin1Char('|'));
    return parts.size() == 2 ? QStringLiteral("%1 (%2)").arg(parts[0], parts[1]) : parts.value(0);
}

// Qt's save dialog accepts a name in a folder that does not exist; this one refuses it and stays
// open, with the message Qt's own dialog gives for a missing folder.
class SaveFileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QFileInfo chosen(files.constFirst());
            if (!chosen.isDir() && !chosen.dir().exists()) {
                const QString message = QFileDialog::tr("%1\nDirectory not found.\nPlease verify the "
                                                        "correct directory name was given.");
                QMessageBox::warning(this, windowTitle(), message.arg(chosen.absolutePath()));
                return;
            }
        }
        QFileDialog::accept();
    }
};

} // namespace

SaveDialogExportUi::SaveDialogExportUi(QWidget *parent) : m_parent(parent) {}

std::optional<QString> SaveDialogExportUi::askSavePath(const QByteArray &filter, const QString &defaultSuffix)
{
    SaveFileDialog dialog(m_parent);
    dialog.setObjectName(QStringLiteral("通用对话框1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(qtFilter(filter));
    dialog.setDefaultSuffix(defaultSuffix);
    // Qt's own dialog behaves the same on every desktop, and tests can drive it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!m_lastPath.isEmpty())
        dialog.selectFile(m_lastPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    m_lastPath = dialog.selectedFiles().constFirst();
    return m_lastPath;
}

void SaveDialogExportUi::showMessage(const QByteArray &text)
{
    std::unique_ptr<QMessageBox> box(makeInfoBox(text, m_parent));
    box->exec();
}
