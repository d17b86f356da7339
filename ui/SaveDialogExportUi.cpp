#include "ui/SaveDialogExportUi.h"

#include "core/Gbk.h"
#include "ui/InfoMessageBox.h"

#include <QFileDialog>
#include <QMessageBox>

#include <algorithm>

namespace {

// "txt文件|*.txt" becomes Qt's "txt文件 (*.txt)".
QString qtFilter(const QByteArray &filter)
{
    const QStringList parts = gbkToUnicode(filter).split(QLatin1Char('|'));
    return parts.size() == 2 ? QStringLiteral("%1 (%2)").arg(parts[0], parts[1]) : parts.value(0);
}

// "txt文件|*.txt" gives "txt".
QString suffixOf(const QByteArray &filter)
{
    const QString pattern = gbkToUnicode(filter).section(QLatin1Char('|'), 1);
    return pattern.section(QLatin1Char('.'), 1);
}

// The last confirmed path with the suffix of the file type the dialog opens with, so that
// Return does not offer to replace the file of another format.
QString withSuffix(const QString &path, const QString &suffix)
{
    const QFileInfo info(path);
    const QString name = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(name + QLatin1Char('.') + suffix);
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
                // A folder's name is shown as it is, never as markup.
                QMessageBox box(QMessageBox::Warning, windowTitle(), message.arg(chosen.absolutePath()),
                                QMessageBox::Ok, this);
                box.setTextFormat(Qt::PlainText);
                box.exec();
                return;
            }
        }
        QFileDialog::accept();
    }
};

} // namespace

SaveDialogExportUi::SaveDialogExportUi(QWidget *parent) : m_parent(parent) {}

std::optional<ExportUi::Choice> SaveDialogExportUi::askSavePath(const QByteArrayList &fileTypes)
{
    SaveFileDialog dialog(m_parent);
    dialog.setObjectName(QStringLiteral("通用对话框1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const QByteArray &type : fileTypes)
        filters.append(qtFilter(type));
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(suffixOf(fileTypes.value(0)));
    // A name typed without a suffix gets that of the file type chosen when Return is pressed.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, &filters, &fileTypes](const QString &filter) {
                         dialog.setDefaultSuffix(suffixOf(fileTypes.value(filters.indexOf(filter))));
                     });
    // Qt's own dialog behaves the same on every desktop, and tests can drive it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!m_lastPath.isEmpty())
        dialog.selectFile(withSuffix(m_lastPath, suffixOf(fileTypes.value(0))));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    m_lastPath = dialog.selectedFiles().constFirst();
    return Choice{m_lastPath, int(std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter())))};
}

// Like a job's last box it leaves the window usable; it comes from the exports' thread too.
void SaveDialogExportUi::showMessage(const QByteArray &text)
{
    QMetaObject::invokeMethod(
        m_parent,
        [this, text] {
            if (m_released)
                return;
            QMessageBox *box = makeInfoBox(text, m_parent);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::NonModal);
            box->show();
        },
        Qt::QueuedConnection);
}
