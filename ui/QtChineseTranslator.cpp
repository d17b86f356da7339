#include "ui/QtChineseTranslator.h"

#include <QLibraryInfo>

QtChineseTranslator::QtChineseTranslator(QObject *parent) : QTranslator(parent)
{
    // The catalogue of every Qt module (qtbase, qtmultimedia, ...) in one load.
    if (!load(QStringLiteral("qt_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        qWarning("Qt's Chinese translations are missing: standard dialogs show English texts");
}
