#include "ui/window/GameProgram.h"

#include "Version.h"
#include "core/platform/ProgramPlaces.h"
#include "core/platform/QtTranslation.h"
#include "core/platform/TerminationSignals.h"
#include "ui/platform/GameApplication.h"
#include "ui/platform/ProgramIcon.h"
#include "ui/window/MainWindow.h"

#include <QApplication>
#include <QDir>

int play(int argc, char* argv[], const std::function<void(MainWindow&)>& shown)
{
    GameApplication app(argc, argv);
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
        if (running) {
            running->close();
            return;
        }
        // A message box of start-up is open (the signal is only seen in an event loop): it
        // ends now, any box that start-up would still show ends as it opens, and the
        // program ends with start-up, saving nothing: the settings were not all in the
        // window yet, so the file stays as it was.
        endedDuringStartUp = true;
        QCoreApplication::exit(0);
    });
    // Settings.ini and the dictionaries live beside the program when its folder can be
    // written to, else in the player's own folders.
    const QString programFolder = QCoreApplication::applicationDirPath() + QDir::separator();
    MainWindow window(ProgramPlaces::find(programFolder, ProgramPlaces::Environment::fromSystem()));
    if (endedDuringStartUp) {
        window.endWithoutSaving();
        return 0;
    }
    running = &window;
    window.show();
    if (shown)
        shown(window);
    return app.exec();
}
