/*
 * Installs the command's built-in Chinese translation and Qt's own, each only if it loads, when
 * Chinese comes first.
 */
#include "cli/Translation.h"

#include "core/UiLanguage.h"

#include <QLibraryInfo>
#include <QTranslator>

void useLocaleLanguage()
{
    if (!chineseFirst())
        return;
    // Static, because the application keeps only a pointer to an installed translator.
    static QTranslator own;
    if (own.load(QStringLiteral(":/i18n/tessarine-collect_zh_CN.qm")))
        QCoreApplication::installTranslator(&own);
    static QTranslator qt;
    if (qt.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt);
}
