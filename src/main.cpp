#include "Version.h"
#include "core/dictionary/DictionaryCheck.h"
#include "core/platform/CommandLine.h"
#include "core/platform/DisplayFailure.h"
#include "core/platform/ProgramPlaces.h"
#include "core/platform/QtTranslation.h"
#include "core/platform/TerminationSignals.h"
#include "ui/platform/FontConfigWarmUp.h"
#include "ui/platform/ProgramIcon.h"
#include "ui/window/MainWindow.h"
#include "ui/window/ToolkitWarmUp.h"

#include <QApplication>
#include <QDir>

#include <clocale>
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
        return DictionaryCheck::run(outcome.files,
            DictionaryCheck::playerFolder(QCoreApplication::applicationDirPath() + QDir::separator()));
    std::FILE* stream = outcome.action == CommandLine::Action::Print ? stdout : stderr;
    std::fputs(outcome.text.toUtf8().constData(), stream);
    std::fflush(stream);
    return outcome.exitCode;
}

// The game from its window's start to its end; the settings are saved when it returns.
int play(int argc, char* argv[])
{
    // The locale the application object sets is set before the font configuration is
    // read beside it, so that no thread reads the locale while it changes.
    std::setlocale(LC_ALL, "");
    const FontConfigWarmUp fontConfig;
    DisplayFailure::install(argv[0]);
    QApplication app(argc, argv);
    const ToolkitWarmUp toolkit;
    QApplication::setApplicationName(QStringLiteral("Lexiquester"));
    QApplication::setApplicationVersion(QStringLiteral(LEXIQUESTER_VERSION));
    QApplication::setWindowIcon(ProgramIcon::icon());
    // The whole game speaks Russian: so do Qt's dialogs and message box buttons.
    QtTranslation::installRussian(app);
    // A logout, a shutdown or Ctrl+C closes the window as its close button does, so
    // the settings, the points and the records are saved.
    TerminationSignals termination;
    MainWindow* running = nullptr;
    bool endedDuringStartUp = false;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, [&] {
        if (running)
            running->close();
        else
            endedDuringStartUp = true; // a message box of start-up is open
    });
    // Settings.ini and the dictionaries live beside the program when its folder can be
    // written to, else in the player's own folders.
    const QString programFolder = QCoreApplication::applicationDirPath() + QDir::separator();
    MainWindow window(ProgramPlaces::find(programFolder, ProgramPlaces::Environment::fromSystem()));
    if (endedDuringStartUp) {
        window.close();
        return 0;
    }
    running = &window;
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    // The game alone is started with no arguments at all, and then nothing is parsed.
    if (argc > 1) {
        if (const std::optional<int> exitCode = answerCommandLine(argc, argv))
            return *exitCode;
    }
    return play(argc, argv);
}
