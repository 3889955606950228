#include "FirstFrame.h"
#include "ui/window/MainWindow.h"

#include <QApplication>
#include <QDir>

// The game started exactly as its main() does, in the program folder given as the
// first argument, ended at its first frame.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lexiquester"));
    const QString programFolder = QString::fromLocal8Bit(argv[argc - 1]) + QDir::separator();
    MainWindow window(programFolder);
    new FirstFrame(window);
    window.show();
    return app.exec();
}
