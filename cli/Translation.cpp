#include "cli/Translation.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

bool chineseFirst()
{
    for (const QString &language : QLocale::system().uiLanguages()) {
        if (language.startsWith(u"zh"))
            return true;
        if (language.startsWith(u"en") || language == u"C" || language == u"POSIX")
            return false;
    }
    return false;
}

} // namespace

void useLocaleLanguage()
{
    if (!chineseFirst())
        return;
    static QTranslator own;
    if (own.load(QStringLiteral(":/i18n/tessarine-collect_zh_CN.qm")))
        QCoreApplication::installTranslator(&own);
    static QTranslator qt;
    if (qt.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt);
}
