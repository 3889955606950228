#include "Version.h"
#include "core/dictionary/DictionaryCheck.h"
#include "core/platform/CommandLine.h"
#include "core/platform/DisplayFailure.h"
#include "core/platform/ProcessEnvironment.h"
#include "core/platform/QtTranslation.h"
#include "ui/window/GameProgram.h"

#include <QCoreApplication>

#include <cstdio>
#include <optional>

namespace {

// --help, --version and a command line that cannot be obeyed are answered on the
// terminal before the GUI is made, so they work where no display can be reached.
// Nothing is answered when the game is to start.
std::optional<int> answerCommandLine(int argc, char* argv[])
{
    QCoreApplication core(argc, argv);
    QtTranslation::installRussian(core);
    const CommandLine::Outcome outcome
        = CommandLine::read(QCoreApplication::arguments(), QStringLiteral(LEXIQUESTER_VERSION));
    if (outcome.action == CommandLine::Action::Play)
        return std::nullopt;
    if (outcome.action == CommandLine::Action::CheckDictionaries)
        return DictionaryCheck::run(
            outcome.files, DictionaryCheck::playerFolder(QCoreApplication::applicationDirPath()));
    std::FILE* stream = outcome.action == CommandLine::Action::Print ? stdout : stderr;
    std::fputs(outcome.text.toUtf8().constData(), stream);
    std::fflush(stream);
    return outcome.exitCode;
}

} // namespace

int main(int argc, char* argv[])
{
    // Before Qt reads the environment: a UTF-8 locale, so that Qt has nothing to say about it in
    // front of the program's one-line answers, and no D-Bus daemon started for a session without one.
    ProcessEnvironment::useUtf8Locale();
    ProcessEnvironment::keepWithoutSessionBus();
    // The game alone is started with no arguments at all, and then nothing is parsed.
    if (argc > 1) {
        if (const std::optional<int> exitCode = answerCommandLine(argc, argv))
            return *exitCode;
    }
    // Where no display can be reached, one Russian line and exit status 1 instead of Qt's abort.
    DisplayFailure::install(argv[0]);
    return play(argc, argv);
}
