/*
 * Builds the --help text without an application object. The English text is marked for translation
 * under the ProgramHelp context. When the user's language puts Chinese first, a translator loaded
 * from the program's resources supplies the Chinese. The result is then encoded in the locale's
 * codeset.
 */
#include "ui/ProgramHelp.h"

#include "core/UiLanguage.h"

#include <QStringEncoder>
#include <QTranslator>

#include <clocale>

#include <langinfo.h>

namespace {

const char HelpContext[] = "ProgramHelp";
// HelpText is both the lookup key in the catalogue and the English fallback. Rewording it without
// updating the translation makes Chinese users see English.
const char *const HelpText = QT_TRANSLATE_NOOP("ProgramHelp", R"(Usage: tessarine [--help | --version]
Gathers a marketplace's flash-sale offers into one table, in a desktop window.
tessarine-collect runs the same collection from scripts.

  --help     show this help and exit
  --version  show the version and exit

Exit status:
 0  if the window was closed, or another window of the same user was brought forward,
 1  if another window of the same user holds the shopper's list but does not answer,
 2  if there is no display.

The keys and menus are described in tessarine(1).
)");

QString translatedHelp()
{
    QTranslator chinese;
    // A missing catalogue, or an entry that translates to nothing, falls back to the English text.
    if (chineseFirst() && chinese.load(QStringLiteral(":/i18n/tessarine_zh_CN.qm"))) {
        const QString text = chinese.translate(HelpContext, HelpText);
        if (!text.isEmpty())
            return text;
    }
    return QString::fromUtf8(HelpText);
}

} // namespace

QByteArray programHelp()
{
    // The C locale's ASCII is read as UTF-8, as Qt reads it.
    std::setlocale(LC_CTYPE, "");
    const QByteArray codeset(nl_langinfo(CODESET));
    // An empty codeset or ASCII is treated as UTF-8, and a codeset name QStringEncoder does not
    // know also falls back to UTF-8.
    QStringEncoder encoder(codeset.isEmpty() || codeset == "ANSI_X3.4-1968" ? "UTF-8" : codeset.constData());
    if (!encoder.isValid())
        encoder = QStringEncoder(QStringEncoder::Utf8);
    return encoder.encode(translatedHelp());
}
