#include "FirstFrame.h"
#include "core/platform/ProgramPlaces.h"
#include "core/platform/QtTranslation.h"
#include "ui/platform/FontConfigWarmUp.h"
#include "ui/platform/ProgramIcon.h"
#include "ui/window/MainWindow.h"
#include "ui/window/ToolkitWarmUp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <clocale>
#include <cstdio>

// The game started exactly as its main() does, in the program folder given as the
// first argument, ended at its first frame.
int main(int argc, char* argv[])
{
    QElapsedTimer steps;
    steps.start();
    const bool trace = qEnvironmentVariableIsSet("LEXIQUESTER_BENCH_STEPS");
    const auto step = [&](const char* name) {
        if (trace)
            std::fprintf(stderr, "%7.2f ms %s\n", double(steps.nsecsElapsed()) / 1e6, name);
    };
    std::setlocale(LC_ALL, "");
    const FontConfigWarmUp fontConfig;
    QApplication app(argc, argv);
    const ToolkitWarmUp toolkit;
    step("application");
    QApplication::setApplicationName(QStringLiteral("Lexiquester"));
    QApplication::setWindowIcon(ProgramIcon::icon());
    QtTranslation::installRussian(app);
    const QString programFolder = QString::fromLocal8Bit(argv[argc - 1]) + QDir::separator();
    MainWindow window { ProgramPlaces(programFolder) };
    step("window built");
    new FirstFrame(window, [&] { step("first frame"); });
    window.show();
    step("shown");
    return app.exec();
}
