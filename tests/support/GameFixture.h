#pragma once

#include "ChatText.h"
#include "FakeChatView.h"
#include "FakeServices.h"
#include "ProgramFolderFixture.h"
#include "core/chat/ChatWriter.h"
#include "core/dictionary/DictionaryController.h"
#include "core/game/GameController.h"
#include "core/platform/HandlerGuard.h"
#include "core/platform/ProgramPlaces.h"
#include "core/sound/SoundCues.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// The game's rules wired as the window wires them, on fakes and plain values: a
// program folder with a dictionary, the panel's fields, the chat as a list of lines,
// the input line as a text, timers that tick when the test says so.
class GameFixture : public ProgramFolderFixture
{
public:
    explicit GameFixture(const QByteArray& words = QByteArray("кот*cat\nпёс\n*note\n"))
        : ProgramFolderFixture(words)
    {
        QObject::connect(&chat, &ChatWriter::inputConsumed, [this] { input.clear(); });
        QObject::connect(&game, &GameController::inputConsumed, [this] { input.clear(); });
        QObject::connect(&game, &GameController::cueRequested, &sounds, &SoundCues::playSlot);
        QObject::connect(&game, &GameController::quitRequested, [this] { ++quitRequests; });
        QObject::connect(
            &game.questionDelayTimer(), &GameTimer::expired, &game, &GameController::askQuestion);
        QObject::connect(
            &game.answerTimeoutTimer(), &GameTimer::expired, &game, &GameController::askQuestion);
    }

    // Loads the dictionary the name field names, as start-up does; failures go to the dialogs.
    void loadDictionary()
    {
        runHandler(dialogs, [this] { dictionary.loadDictionary(); });
    }
    // The player types the line and presses Enter.
    void submit(const QString& line)
    {
        input = line;
        runHandler(dialogs, [this] { game.submitLine(input); });
    }
    // The delay before the next question runs out; then the answer time-out.
    FakeTimerEngine& questionDelay() { return timers.engine(0); }
    FakeTimerEngine& answerTimeout() { return timers.engine(1); }
    // Starts a game and posts the first question.
    void ask()
    {
        if (!game.session().started)
            submit(QStringLiteral("!поехали"));
        questionDelay().fire();
    }

    FakeDialogs dialogs;
    FakeClock clock;
    FakeRandom random;
    FakeTimers timers;
    FakeSoundPlayer sound;
    FakeChatView view;
    FakeTextField delayFrom { QStringLiteral("1") };
    FakeTextField delayTo { QStringLiteral("4") };
    FakeTextField timeout { QStringLiteral("20") };
    FakeCheckOption capitals;
    FakeTextField dictionaryName { QStringLiteral("dict") };
    QString input;
    int quitRequests = 0;

    ChatWriter chat { view, clock };
    DictionaryController dictionary { ProgramPlaces(folder()), dictionaryName, dialogs, chat };
    GameController game { chat, { delayFrom, delayTo, timeout, capitals }, dictionary, clock, random,
        timers };
    SoundCues sounds { sound, dialogs };
};
