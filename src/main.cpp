#include "ui/window/MainWindow.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lexiquester"));
    // Settings.ini, the dictionaries and the installer leftover live beside the program.
    const QString programFolder = QCoreApplication::applicationDirPath() + QDir::separator();
    MainWindow window(programFolder);
    window.show();
    return app.exec();
}
