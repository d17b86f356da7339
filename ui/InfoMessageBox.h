#pragma once

#include <QByteArray>

class QMessageBox;
class QWidget;

// The program's message box: title "信息：", the text, one OK button and no icon.
QMessageBox *makeInfoBox(const QByteArray &text, QWidget *parent);
