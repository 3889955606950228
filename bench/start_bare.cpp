#include "FirstFrame.h"

#include <QApplication>
#include <QWidget>

// The smallest Qt Widgets program that shows a window of the game's size.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(800, 450);
    new FirstFrame(window);
    window.show();
    return app.exec();
}
