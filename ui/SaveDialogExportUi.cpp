#include "ui/SaveDialogExportUi.h"

#include "core/Gbk.h"
#include "ui/FileErrorText.h"
#include "ui/InfoMessageBox.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMessageBox>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace {

// How the dialog names a file type, and the suffix it gives a name typed without one.
struct FileType
{
    QString filter;
    QString suffix;
};

FileType fileTypeOf(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Html:
        return {QStringLiteral("html文件 (*.html)"), QStringLiteral("html")};
    case ExportFormat::Csv:
        return {QStringLiteral("CSV 文件 (*.csv)"), QStringLiteral("csv")};
    case ExportFormat::Text:
        break;
    }
    return {QStringLiteral("txt文件 (*.txt)"), QStringLiteral("txt")};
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
// open, with the message Qt's own dialog gives for a missing folder. It asks before a file is
// replaced itself, as Qt's would: Qt's question shows a file's name as markup where it looks like
// some, and a name is anybody's text.
class SaveFileDialog : public QFileDialog
{
public:
    explicit SaveFileDialog(QWidget *parent) : QFileDialog(parent) { setOption(DontConfirmOverwrite); }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QFileInfo chosen(files.constFirst());
            if (!chosen.isDir() && !chosen.dir().exists()) {
                const QString message = QFileDialog::tr("%1\nDirectory not found.\nPlease verify the "
                                                        "correct directory name was given.");
                ask(QMessageBox::Ok, message.arg(chosen.absolutePath()));
                return;
            }
            const QString replace = QFileDialog::tr("%1 already exists.\nDo you want to replace it?");
            if (chosen.exists() && !chosen.isDir() &&
                ask(QMessageBox::Yes | QMessageBox::No, replace.arg(chosen.fileName())) != QMessageBox::Yes)
                return;
        }
        QFileDialog::accept();
    }

private:
    // A warning that shows names as they are, never as markup; No is the default where offered.
    int ask(QMessageBox::StandardButtons buttons, const QString &text)
    {
        QMessageBox box(QMessageBox::Warning, windowTitle(), text, buttons, this);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok);
        return box.exec();
    }
};

// The columns of the dialog's detail view in Chinese. Qt's file list writes sizes and dates in
// the host's locale and names a folder's type "Folder" in any language (its catalogue has no
// Chinese for it); a file's type is named by its suffix, as the file managers of Chinese
// desktops do for files they do not know.
class ChineseFileColumns : public QIdentityProxyModel
{
public:
    enum Column { Name, Size, Type, Modified };

    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() == Name)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        switch (index.column()) {
        case Size:
            return info.isDir() ? QString() : chinese().formattedDataSize(info.size());
        case Type:
            if (info.isDir())
                return QStringLiteral("文件夹");
            return info.suffix().isEmpty() ? QStringLiteral("文件")
                                           : QStringLiteral("%1 文件").arg(info.suffix().toUpper());
        case Modified:
            return chinese().toString(info.lastModified(), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }

    // Wide enough for any date, which Qt's default width for an English date is not.
    static void fitDates(QFileDialog &dialog)
    {
        auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        if (!view)
            return;
        const QString widest =
            chinese().toString(QDateTime(QDate(2088, 12, 28), QTime(20, 58)), QLocale::ShortFormat);
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const int width = view->fontMetrics().horizontalAdvance(widest) + 2 * margin +
                          view->fontMetrics().averageCharWidth();
        if (view->header()->sectionSize(Modified) < width)
            view->header()->resizeSection(Modified, width);
    }

private:
    static QLocale chinese() { return QLocale(QLocale::Chinese, QLocale::China); }
};

} // namespace

SaveDialogExportUi::SaveDialogExportUi(QWidget *parent) : m_parent(parent) {}

std::optional<ExportUi::Choice> SaveDialogExportUi::askSavePath(const std::vector<ExportFormat> &formats)
{
    QStringList filters;
    QStringList suffixes;
    for (const ExportFormat format : formats) {
        const FileType type = fileTypeOf(format);
        filters.append(type.filter);
        suffixes.append(type.suffix);
    }
    SaveFileDialog dialog(m_parent);
    dialog.setObjectName(QStringLiteral("通用对话框1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(suffixes.value(0));
    // A name typed without a suffix gets that of the file type chosen when Return is pressed.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, &filters, &suffixes](const QString &filter) {
                         dialog.setDefaultSuffix(suffixes.value(filters.indexOf(filter)));
                     });
    // Qt's own dialog behaves the same on every desktop, and tests can drive it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Saving calls for no deleting or renaming, and Qt's question before a file is deleted shows
    // its name as markup.
    dialog.setOption(QFileDialog::ReadOnly);
    dialog.setProxyModel(new ChineseFileColumns(&dialog));
    ChineseFileColumns::fitDates(dialog);
    if (!m_lastPath.isEmpty())
        dialog.selectFile(withSuffix(m_lastPath, suffixes.value(0)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    m_lastPath = dialog.selectedFiles().constFirst();
    return Choice{m_lastPath, int(std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter())))};
}

void SaveDialogExportUi::showWriteFailure(const QString &path, const FileError &error)
{
    showMessage(GBK("导出失败：") + unicodeToGbk(path) + GBK("：") + unicodeToGbk(FileErrorText::of(error)));
}

void SaveDialogExportUi::showOutcome(Outcome outcome)
{
    showMessage(outcome == Outcome::Exported ? GBK("数据导出成功！") : GBK("表格没有数据"));
}

// Like a job's last box it leaves the window usable; it comes from the exports' thread too.
void SaveDialogExportUi::showMessage(const QByteArray &text)
{
    QMetaObject::invokeMethod(
        m_parent,
        [this, text] {
            if (m_released)
                return;
            showInfoBox(text, m_parent);
        },
        Qt::QueuedConnection);
}
