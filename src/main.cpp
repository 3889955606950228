#include "core/platform/TerminationSignals.h"
#include "ui/window/Fonts.h"
#include "ui/window/MainWindow.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[])
{
    Fonts::loadConfigurationInBackground();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lexiquester"));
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
    // Settings.ini, the dictionaries and the installer leftover live beside the program.
    const QString programFolder = QCoreApplication::applicationDirPath() + QDir::separator();
    MainWindow window(programFolder);
    if (endedDuringStartUp) {
        window.close();
        return 0;
    }
    running = &window;
    window.show();
    return app.exec();
}
