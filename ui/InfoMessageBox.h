#pragma once

#include <QByteArray>

class QMessageBox;
class QWidget;

// The program's message box: title "信息：", the text as plain text, one OK button and no icon,
// wide enough for its title.
QMessageBox *makeInfoBox(const QByteArray &text, QWidget *parent);

// The same box shown without blocking the window: it closes and deletes itself when answered.
void showInfoBox(const QByteArray &text, QWidget *parent);
