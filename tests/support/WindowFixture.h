#pragma once

#include "FakeServices.h"
#include "core/platform/ProgramPlaces.h"
#include "ui/window/MainWindow.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A fresh program folder with a dictionary, and a main window started in it.
class WindowFixture
{
public:
    explicit WindowFixture(const QByteArray& dictionary = QByteArray("кот*cat\nпёс\n*note\n"))
    {
        QDir(dir.path()).mkpath(QStringLiteral("dic"));
        writeFile(QStringLiteral("dic/dict"), dictionary);
    }

    QString folder() const { return dir.path() + u'/'; }
    QString filePath(const QString& name) const { return folder() + name; }
    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    QByteArray readFile(const QString& name) const
    {
        QFile file(filePath(name));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    MainWindow& start()
    {
        window = std::make_unique<MainWindow>(
            ProgramPlaces(folder()), MainWindowServices { &dialogs, &clock, &random, &sound, &timers });
        return *window;
    }
    // The game's question delay and answer time-out running out.
    FakeTimerEngine& questionDelay() { return timers.engine(0); }
    FakeTimerEngine& answerTimeout() { return timers.engine(1); }
    // Closes the program as the player does; the settings are written.
    void stop() { window.reset(); }

    QTemporaryDir dir;
    FakeDialogs dialogs;
    FakeClock clock;
    FakeRandom random;
    FakeSoundPlayer sound;
    FakeTimers timers;
    std::unique_ptr<MainWindow> window;
};
