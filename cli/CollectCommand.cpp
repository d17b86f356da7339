/*
 * Turns the program's argv into one CollectCommand, and supplies the usage, help and version
 * texts. Each raw argument is turned into text by RawArguments and read by QCommandLineParser.
 * --help and --version return at once; only then are the other options checked. Each option's
 * value is checked and copied into the command's fields in turn, and the first bad one returns a
 * BadUsage command with a one-line reason. The filter fields stand as the window's controls would,
 * so the collection can use them as it uses the window's.
 */
#include "cli/CollectCommand.h"

#include "cli/RawArguments.h"
#include "cli/Translation.h"

#include <QCommandLineParser>

#include <algorithm>

namespace {

// Index 0 is the combo box's 全部; the rest as the window lists them.
const QStringList SourceNames{QStringLiteral("全部"), QStringLiteral("淘宝网"), QStringLiteral("天猫"),
                              QStringLiteral("聚划算"), QStringLiteral("淘金币")};
// Index 0 keeps every price. The others are the window's choices in its order, and priceIndex
// takes the index as it stands.
const QStringList PriceNames{QStringLiteral("全部"), QStringLiteral("1元秒杀"), QStringLiteral("非1元秒杀")};
// This order must match TableFormat's values (Text, Html, Csv, JsonLines), since the match's index
// is cast straight to TableFormat. For example, "csv" is index 2, which is Csv.
const QStringList FormatNames{QStringLiteral("txt"), QStringLiteral("html"), QStringLiteral("csv"),
                              QStringLiteral("json")};
// Index 0 becomes "GBK" and index 1 becomes "UTF-8" when the command is filled in.
const QStringList EncodingNames{QStringLiteral("gbk"), QStringLiteral("utf-8")};

// Only action and error are set; every other field keeps its default, so a caller should read
// nothing else from a BadUsage command.
CollectCommand badUsage(const QString &reason)
{
    CollectCommand command;
    command.action = CollectCommand::Action::BadUsage;
    command.error = reason;
    return command;
}

// Option values follow one rule: a name is matched without regard to case, a number is plain
// decimal digits.
int choiceIndex(const QStringList &choices, const QString &value)
{
    // Returns the index of the first choice equal to `value`, ignoring case, or -1 if none
    // matches. For example, "JSON" against FormatNames gives 3.
    const auto found = std::find_if(choices.cbegin(), choices.cend(), [&value](const QString &choice) {
        return choice.compare(value, Qt::CaseInsensitive) == 0;
    });
    return found == choices.cend() ? -1 : int(found - choices.cbegin());
}

// Takes only a non-empty run of ASCII digits, so "+5", " 5", "-1" and "" are all refused before
// any conversion is tried.
bool isPlainNumber(const QString &value)
{
    return !value.isEmpty() &&
           std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The message names the option and every accepted value, joined by ", ".
QString choiceError(const QString &option, const QString &value, const QStringList &choices)
{
    return CollectText::tr("invalid value '%1' for --%2 (one of: %3)")
        .arg(value, option, choices.join(u", "));
}

} // namespace

// Checks run in this order: parse errors, help, version, stray arguments, the --source/--price
// conflict, and then each value. The first failure wins.
CollectCommand parseCollectCommand(const QByteArrayList &arguments, const QByteArray &defaultIndexUrl)
{
    // The descriptions are empty because collectHelp writes the help by hand. A value name makes
    // the option need a value, so "--index" with no value fails in parse().
    const QCommandLineOption index(QStringLiteral("index"), QString(), QStringLiteral("URL"));
    const QCommandLineOption source(QStringLiteral("source"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption price(QStringLiteral("price"), QString(), QStringLiteral("KIND"));
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption encoding(QStringLiteral("encoding"), QString(), QStringLiteral("ENCODING"));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")}, QString(),
                                    QStringLiteral("FILE"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QString(), QStringLiteral("SECONDS"));
    const QCommandLineOption quiet(QStringList{QStringLiteral("q"), QStringLiteral("quiet")});
    const QCommandLineOption chosenOnly(QStringLiteral("chosen"));
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption version(QStringLiteral("version"));
    QCommandLineParser parser;
    parser.addOptions(
        {index, source, price, format, encoding, output, timeout, quiet, chosenOnly, help, version});
    // Each argv entry goes through RawArguments::text, so bytes that are not valid text survive.
    // RawArguments::bytes gives them back unchanged for the URL and the output path.
    QStringList texts;
    for (const QByteArray &argument : arguments)
        texts.append(RawArguments::text(argument));
    // parse() rather than process(), so the parser neither prints nor exits. It skips the first
    // entry as the program's name, and its error text becomes the BadUsage reason.
    if (!parser.parse(texts))
        return badUsage(parser.errorText());

    CollectCommand command;
    // Help is checked before every other check, so "--help --format bogus" still shows the help.
    if (parser.isSet(help)) {
        command.action = CollectCommand::Action::Help;
        return command;
    }
    if (parser.isSet(version)) {
        command.action = CollectCommand::Action::Version;
        return command;
    }
    // Only the first stray argument is named in the message.
    if (!parser.positionalArguments().isEmpty())
        return badUsage(
            CollectText::tr("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    // This conflict is reported before either value is checked, so two bad values still give this
    // message.
    if (parser.isSet(source) && parser.isSet(price))
        return badUsage(CollectText::tr("--source and --price cannot be used together"));

    command.indexUrl = parser.isSet(index) ? RawArguments::bytes(parser.value(index)) : defaultIndexUrl;
    // --source turns on the source filter and turns off the price filter that is on by default.
    // For example, "--source 天猫" sets sourceIndex to 2.
    if (parser.isSet(source)) {
        command.sourceIndex = choiceIndex(SourceNames, parser.value(source));
        if (command.sourceIndex < 0)
            return badUsage(choiceError(QStringLiteral("source"), parser.value(source), SourceNames));
        command.sourceFilter = true;
        command.priceFilter = false;
    }
    // --price keeps the default checked price filter and only moves its index. For example,
    // "--price 非1元秒杀" sets priceIndex to 2.
    if (parser.isSet(price)) {
        command.priceIndex = choiceIndex(PriceNames, parser.value(price));
        if (command.priceIndex < 0)
            return badUsage(choiceError(QStringLiteral("price"), parser.value(price), PriceNames));
    }
    if (parser.isSet(format)) {
        const int chosen = choiceIndex(FormatNames, parser.value(format));
        if (chosen < 0)
            return badUsage(choiceError(QStringLiteral("format"), parser.value(format), FormatNames));
        command.format = TableFormat(chosen);
    }
    if (parser.isSet(encoding)) {
        const int chosen = choiceIndex(EncodingNames, parser.value(encoding));
        if (chosen < 0)
            return badUsage(choiceError(QStringLiteral("encoding"), parser.value(encoding), EncodingNames));
        // These are the spellings that ConsoleText::isUtf8 and Qt's converters recognise.
        command.encoding = chosen == 0 ? QByteArrayLiteral("GBK") : QByteArrayLiteral("UTF-8");
    }
    if (parser.isSet(output)) {
        command.outputPath = RawArguments::bytes(parser.value(output));
        // An empty name is refused. "-" means standard output and is stored as an empty path, the
        // same as giving no -o at all.
        if (command.outputPath.isEmpty())
            return badUsage(CollectText::tr("the output file name is empty"));
        if (command.outputPath == "-")
            command.outputPath.clear();
    }
    if (parser.isSet(timeout)) {
        // toInt runs only on plain digits, and its ok flag also catches overflow: "99999999999"
        // passes the digit check but fails toInt. "0" converts but is below 1, so both give the
        // same error. Leaving --timeout out keeps 0, meaning no bound.
        bool number = isPlainNumber(parser.value(timeout));
        command.timeoutSeconds = number ? parser.value(timeout).toInt(&number) : 0;
        if (!number || command.timeoutSeconds < 1)
            return badUsage(
                CollectText::tr("invalid value '%1' for --timeout (a whole number of seconds, 1 or more)")
                    .arg(parser.value(timeout)));
    }
    // These two are plain switches, with no value to check.
    command.quiet = parser.isSet(quiet);
    command.chosenOnly = parser.isSet(chosenOnly);
    return command;
}

// One usage line ending in a newline. collectHelp reuses it as the help's first line.
QString collectUsage()
{
    return CollectText::tr("Usage: tessarine-collect [--index URL] [--source 淘宝网|天猫|聚划算|淘金币 | "
                           "--price 1元秒杀|非1元秒杀] [--format txt|html|csv|json] [--encoding gbk|utf-8] "
                           "[-o FILE] [--timeout SECONDS] [--quiet] [--chosen]\n");
}

// The usage line followed by the hand-written help, with %1 set to the default index URL read as
// UTF-8.
QString collectHelp(const QByteArray &defaultIndexUrl)
{
    return collectUsage() +
           CollectText::tr(
               R"(Collect the marketplace's current flash-sale (秒杀) offers, as 刷新 does in Tessarine's
window, and write them as one table.

      --index=URL      read the flash-sale index page at URL
                         (default: %1)
      --source=NAME    keep the offers from NAME only: 淘宝网, 天猫, 聚划算 or 淘金币
      --price=KIND     keep the offers of KIND only: 1元秒杀 or 非1元秒杀
                         (without --source and --price every offer is kept)
      --format=FORMAT  txt (the default), html or csv, as the window exports them;
                         json: JSON Lines in UTF-8, one object per offer
      --encoding=ENC   write the table's text in ENC, gbk or utf-8; without it,
                         standard output gets txt in the locale's encoding, as a
                         terminal gets every format, and -o FILE, like html, csv
                         and json on a pipe, the format's own bytes: GBK for txt
                         and html, UTF-8 for csv and json
  -o, --output=FILE    write FILE, replacing it only once it is complete;
                         without this option, or with -o -, write to standard output
      --timeout=SECONDS
                       give up when the whole run takes longer than SECONDS:
                         nothing is written, and the exit status is 5
  -q, --quiet          show no progress on standard error
      --chosen         keep only the offers chosen with 提醒我 or 关注补货 in the
                         window (the list in $XDG_DATA_HOME/tessarine/list.json,
                         only read)
      --help           display this help and exit
      --version        output version information and exit

On a terminal, the pages read, the offers found and the time taken are shown on
standard error while the collection runs, and control characters in the text are
shown as ^[ or \u009b, so that a name cannot drive the terminal.

The window's text export byte for byte, on standard output or in a file:
  tessarine-collect --encoding gbk > offers.txt

Option values name a choice in any case of its letters (--format JSON), and
numbers are plain digits (--timeout 600).

Exit status:
 0  if the table was written,
 2  if the command line is wrong,
 3  if the index page, or every feed it names, could not be read,
 4  if the table could not be written,
 5  if the run took longer than --timeout allows,
 6  if --chosen was given and the shopper's list could not be read.
)")
               .arg(QString::fromUtf8(defaultIndexUrl));
}

// Inserts `version` into the fixed version and licence text.
QString collectVersion(const QString &version)
{
    return CollectText::tr(R"(tessarine-collect (Tessarine) %1
Copyright (C) 2014 Velmo.
License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)")
        .arg(version);
}
