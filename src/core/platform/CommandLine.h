#pragma once

#include <QString>
#include <QStringList>

// The program's command line. The game takes no arguments of its own: --help,
// --version and --check-dic [FILE...] are answered on the terminal without opening a
// window, and anything
// else it does not know is refused as a usage error. The options of Qt's own GUI
// (-style, -platform, -session, -display ...) pass on to it.
class CommandLine
{
public:
    enum class Action {
        Play, // start the game
        Print, // print the text on standard output and end successfully
        Refuse, // print the text on standard error and end with a usage error
        CheckDictionaries, // check the files named (none: the dictionary folder) and end
    };
    struct Outcome
    {
        Action action = Action::Play;
        QString text;
        int exitCode = 0;
        QStringList files; // for CheckDictionaries
    };
    // The exit code of a command line that cannot be obeyed, as for other Linux programs.
    static constexpr int UsageError = 2;

    // The arguments as the program was given them, its own name first. Qt's
    // messages of the parse are in the application's language when one is installed.
    static Outcome read(const QStringList& arguments, const QString& version);
};
