/*
 * Answers at the first Chinese or English entry of the system's UI languages; none means false.
 */
#include "core/UiLanguage.h"

#include <QLocale>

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
