#include "ui/InfoMessageBox.h"

#include "core/Gbk.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyle>

namespace {

// Qt sizes a box for its title's text and 50 pixels more, less than the title bar's buttons and
// icon take on common desktops: a box of a short text was 127 pixels wide, and its title showed
// as "…". Its text keeps room for the title's text and four buttons of the title bar's height
// (the window menu, minimise, maximise, close), a minimum the box's own sizing respects.
void keepTitleWhole(QMessageBox *box)
{
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    const int buttons = 4 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
    box->setStyleSheet(QStringLiteral("QLabel { min-width: %1px; }")
                           .arg(title.horizontalAdvance(box->windowTitle()) + buttons));
}

} // namespace

QMessageBox *makeInfoBox(const QByteArray &text, QWidget *parent)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, gbkToUnicode(GBK("信息：")), gbkToUnicode(text),
                                QMessageBox::Ok, parent);
    // Its texts carry names, addresses and reasons from outside: shown as they are, never as
    // markup (a link there would open whatever it names).
    box->setTextFormat(Qt::PlainText);
    keepTitleWhole(box);
    return box;
}

void showInfoBox(const QByteArray &text, QWidget *parent)
{
    QMessageBox *box = makeInfoBox(text, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}
