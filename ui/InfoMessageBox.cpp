#include "ui/InfoMessageBox.h"

#include "core/Gbk.h"

#include <QMessageBox>

QMessageBox *makeInfoBox(const QByteArray &text, QWidget *parent)
{
    return new QMessageBox(QMessageBox::NoIcon, gbkToUnicode(GBK("信息：")), gbkToUnicode(text),
                           QMessageBox::Ok, parent);
}
