/*
 * Turns the argument list into an Outcome for the caller to act on; nothing here prints, exits or
 * opens a file. read declares its own options and Qt's to a QCommandLineParser, refuses what the
 * parser rejects, then answers the first of help, version and dictionary check that is set. Words
 * left over after that are refused, and otherwise the game is to start. helpText and spelling
 * supply wording for the player.
 */
#include "core/platform/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// Qt's GUI options, taken by the toolkit itself; they are known here only so that
// they are not refused. Some take a value.
const char* const QtValueOptions[] = { "platform", "platformpluginpath", "platformtheme", "plugin",
    "qmljsdebugger", "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display", "geometry",
    "style", "stylesheet", "name", "title" };
const char* const QtFlagOptions[] = { "reverse", "widgetcount", "nograb", "dograb", "sync" };

QString helpText(const QString& program)
{
    return QStringLiteral("Использование: %1 [параметры]\n"
                          "Lexiquester — тренажер быстрого набора: бот загадывает слова в чате,\n"
                          "а вы набираете их как можно быстрее.\n"
                          "\n"
                          "Параметры:\n"
                          "  -h, --help     показать эту справку и выйти\n"
                          "  -v, --version  показать версию программы и выйти\n"
                          "  --check-dic [ФАЙЛ...]\n"
                          "                 проверить словари (без файлов — все из папки dic)\n"
                          "                 и выйти: 0 — замечаний нет, 1 — есть\n"
                          "\n"
                          "Команды и слова игры набираются по-русски: добавьте русскую раскладку\n"
                          "клавиатуры и переключитесь на нее (в X11 из терминала:\n"
                          "setxkbmap -layout us,ru -option grp:alt_shift_toggle, затем Alt+Shift).\n"
                          "\n"
                          "Игра запускается без параметров. Настройки, очки и рекорды хранятся\n"
                          "в файле Settings.ini, словари — в папке dic: рядом с программой, если\n"
                          "в ее папку можно писать, иначе в $XDG_CONFIG_HOME/lexiquester/\n"
                          "(обычно ~/.config/lexiquester/) и $XDG_DATA_HOME/lexiquester/dic/\n"
                          "(обычно ~/.local/share/lexiquester/dic/).\n")
        .arg(program);
}

// The option as the player typed it ("--sound", "-x"), for the option's name.
QString spelling(const QStringList& arguments, const QString& name)
{
    // Index 0 is the program's own name. For the name "sound" and the argument "--sound=loud",
    // bare becomes "sound" and the result is "--sound".
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // After a bare "--" the parser takes everything as positional, so no option can be found
        // there.
        if (argument == QStringLiteral("--"))
            break;
        QString bare = argument.section(u'=', 0, 0);
        while (bare.startsWith(u'-'))
            bare.remove(0, 1);
        if (argument.startsWith(u'-') && bare == name)
            return argument.section(u'=', 0, 0);
    }
    return name;
}

} // namespace

CommandLine::Outcome CommandLine::read(const QStringList& arguments, const QString& version)
{
    const QString program
        = arguments.isEmpty() ? QStringLiteral("lexiquester") : QFileInfo(arguments.constFirst()).fileName();
    QCommandLineParser parser;
    // "-style" is one option, as Qt's GUI reads it, not six letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Declared by hand with empty descriptions, because the text shown comes from helpText and not
    // from the parser.
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") }, QString());
    const QCommandLineOption showVersion({ QStringLiteral("v"), QStringLiteral("version") }, QString());
    parser.addOption(help);
    parser.addOption(showVersion);
    const QCommandLineOption checkDictionaries(QStringLiteral("check-dic"), QString());
    parser.addOption(checkDictionaries);
    // The value name makes the parser take the next word as the value: in "-style fusion", fusion
    // would otherwise be left as a surplus argument and refused.
    for (const char* name : QtValueOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    for (const char* name : QtFlagOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

    // Both texts go into one arg call, which fills the places in a single pass, so a "%1" typed by
    // the player and quoted in the reason stays as typed.
    const auto refuse = [&](const QString& reason) {
        return Outcome { Action::Refuse, QStringLiteral("%1: %2\nСправка: %1 --help\n").arg(program, reason),
            UsageError, {} };
    };
    // parse only reports an error, where process would print it and end the program itself.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return refuse(
                QStringLiteral("неизвестный параметр «%1».").arg(spelling(arguments, unknown.constFirst())));
        // Qt's own message (a value missing after -style, say), as a clause of the line.
        QString reason = parser.errorText();
        if (!reason.isEmpty())
            reason[0] = reason.at(0).toLower();
        return refuse(reason);
    }
    // Help wins over version, and both win over surplus words: "--help extra" prints the help. An
    // unknown option beside them has already been refused above.
    if (parser.isSet(help))
        return { Action::Print, helpText(program), 0, {} };
    if (parser.isSet(showVersion))
        return { Action::Print, QStringLiteral("Lexiquester %1\n").arg(version), 0, {} };
    if (parser.isSet(checkDictionaries))
        return { Action::CheckDictionaries, QString(), 0, parser.positionalArguments() };
    // Has to follow the dictionary check, whose file names are positional arguments too.
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("лишний аргумент «%1»; игра не принимает аргументов.")
                          .arg(parser.positionalArguments().constFirst()));
    return {};
}
