// The running game fed random lines and timer expiries: nothing crashes, and the
// session keeps its invariants whatever the player types.
#include "FuzzCheck.h"
#include "GameFixture.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_submitline";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);

    GameFixture fixture(QByteArray("кот*cat\nпёс\nдом*house\n"));
    fixture.loadDictionary();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // One step per line: a control character at its start fires a timer or moves the
    // clock, anything else is typed and submitted.
    for (const QString& line : text.split(u'\n')) {
        const QChar first = line.isEmpty() ? QChar() : line.front();
        if (first == u'\x01')
            fixture.questionDelay().fire();
        else if (first == u'\x02')
            fixture.answerTimeout().fire();
        else if (first == u'\x03')
            fixture.clock.advance(line.size() * 997);
        else
            fixture.submit(line);
        const GameSession& session = fixture.game.session();
        FUZZ_CHECK(session.streak >= 0);
        FUZZ_CHECK(session.sessionPoints >= 0 && session.totalPoints >= session.sessionPoints);
        FUZZ_CHECK(!session.paused || session.started);
        FUZZ_CHECK(!session.hasOpenQuestion() || session.started);
    }
    // The only messages a game shows are its warnings and failures, never an empty box.
    for (const QString& message : fixture.dialogs.messages)
        FUZZ_CHECK(!message.isEmpty());
    return 0;
}
