#pragma once

#include <QCoreApplication>

// The context of tessarine-collect's own texts in its translations.
class CollectText
{
    Q_DECLARE_TR_FUNCTIONS(CollectText)
};

// Speaks Chinese when the user's first language that the command knows is Chinese (zh_*, as
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG tell it), English otherwise. The command's translation
// is built into it; Qt's own, which words some command-line errors, is taken from where Qt keeps
// it, when installed. Needs the application object.
void useLocaleLanguage();
