#pragma once

#include <QTranslator>

// Qt's own texts (the file dialog, its questions, the message boxes' buttons) in simplified
// Chinese like the rest of the window, whatever language the host is set to. Empty when the
// translations are not installed: Qt's texts then stay in English.
class QtChineseTranslator : public QTranslator
{
public:
    explicit QtChineseTranslator(QObject *parent = nullptr);
};
