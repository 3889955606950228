#pragma once

#include "FakeServices.h"
#include "ProgramFolderFixture.h"
#include "core/platform/ProgramPlaces.h"
#include "ui/window/MainWindow.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A fresh program folder with a dictionary, and a main window started in it.
class WindowFixture : public ProgramFolderFixture
{
public:
    explicit WindowFixture(const QByteArray& dictionary = QByteArray("кот*cat\nпёс\n*note\n"))
        : ProgramFolderFixture(dictionary)
    {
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

    FakeDialogs dialogs;
    FakeClock clock;
    FakeRandom random;
    FakeSoundPlayer sound;
    FakeTimers timers;
    std::unique_ptr<MainWindow> window;
};
