#include "ui/QtChineseTranslator.h"

#include <QLibraryInfo>

QtChineseTranslator::QtChineseTranslator(QObject *parent) : QTranslator(parent)
{
    // The catalogue of every Qt module (qtbase, qtmultimedia, ...) in one load. Without it Qt's
    // texts stay in English; the program logs nothing.
    static_cast<void>(load(QStringLiteral("qt_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
}
