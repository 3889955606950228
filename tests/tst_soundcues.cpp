/*
 * Tests the cue logic with no window and no audio, on a player and dialogs that only record what
 * they are asked. Two tables check how SoundSlot turns a file name or path into the text shown.
 * The other tests change slots through SoundCues and compare three things: the paths held, the
 * slotShown signals caught by a spy, and the lists of the fake player and dialogs. Slots are
 * numbered from 1.
 */
#include "FakeServices.h"
#include "core/sound/SoundCues.h"
#include "core/sound/SoundSlot.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// The order of the members matters, since they are built from top to bottom: the player and
// dialogs must exist before the cues that use them, and the cues before the spy that connects to
// their signal. Destruction runs the other way, so the cues go before the services they use.
struct Cues
{
    FakeSoundPlayer player;
    FakeDialogs dialogs;
    SoundCues cues { player, dialogs };
    QSignalSpy shown { &cues, &SoundCues::slotShown };

    // Lists the paths in slot order, so that one comparison checks the changed slot and the
    // untouched ones together.
    QStringList paths() const { return { cues.slot(1).path(), cues.slot(2).path(), cues.slot(3).path() }; }
};
} // namespace

// The three sound cues: what each slot's box shows, choosing, clearing and playing.
class TestSoundCues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows fit one rule: the extension starts at the last dot, and the name is cut where that
    // text first occurs, with case counting. For song.wavy.wav the extension .wav is first found
    // inside .wavy, which leaves song; A.WAV.wav keeps its .WAV because the case differs.
    void displayName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a.wav") << "a.wav"
                               << "a";
        QTest::newRow("x.wav.wav") << "x.wav.wav"
                                   << "x";
        QTest::newRow("song.wavy.wav") << "song.wavy.wav"
                                       << "song";
        QTest::newRow("my.song.wav") << "my.song.wav"
                                     << "my.song";
        QTest::newRow("Ding.WAV") << "Ding.WAV"
                                  << "Ding";
        QTest::newRow("A.WAV.wav") << "A.WAV.wav"
                                   << "A.WAV";
        // A dot at the very end counts as an extension of no letters and is taken off.
        QTest::newRow("name.") << "name."
                               << "name";
        QTest::newRow("noext") << "noext"
                               << "noext";
        QTest::newRow(".wav") << ".wav"
                              << "";
    }

    void displayName()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, shown);
        QCOMPARE(SoundSlot::displayName(fileName), shown);
    }

    void shownText_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << ""
                              << "Без звука";
        QTest::newRow("folder taken off") << "/home/игрок/звуки/Ding.WAV"
                                          << "Ding";
        // The slot does hold a file here, so the text is empty and not the one for a silent slot.
        QTest::newRow("only an extension") << "/home/игрок/звуки/.wav"
                                           << "";
        // The folder has to be taken off first, or the dot in snd.d would be taken for the start
        // of an extension.
        QTest::newRow("a dot in the folder") << "/snd.d/noext"
                                             << "noext";
        QTest::newRow("no folder") << "cue.wav"
                                   << "cue";
    }

    void shownText()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        SoundSlot slot;
        slot.setPath(path);
        QCOMPARE(slot.shownText(), shown);
    }

    void setPathShowsAndPreparesOnlyItsSlot_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("correct word") << 1;
        QTest::newRow("wrong word") << 2;
        QTest::newRow("record") << 3;
    }

    void setPathShowsAndPreparesOnlyItsSlot()
    {
        QFETCH(int, number);
        Cues cues;
        QCOMPARE(cues.paths(), QStringList({ "", "", "" }));
        cues.cues.setPath(number, QStringLiteral("/snd/my.song.wav"));
        QStringList expected { "", "", "" };
        // The list counts from 0 and the slots from 1; the other two entries must stay empty.
        expected[number - 1] = QStringLiteral("/snd/my.song.wav");
        QCOMPARE(cues.paths(), expected);
        // One signal in all shows that no other slot was announced along with this one.
        QCOMPARE(cues.shown.count(), 1);
        QCOMPARE(cues.shown.at(0),
            QVariantList({ number, QStringLiteral("my.song"), QStringLiteral("/snd/my.song.wav") }));
        // The player reads the file now, so that the cue starts at once later.
        QCOMPARE(cues.player.prepared, QStringList { "/snd/my.song.wav" });
        QVERIFY(cues.player.played.isEmpty());

        cues.cues.playSlot(number);
        QCOMPARE(cues.player.played, QStringList { "/snd/my.song.wav" });
    }

    void chooseTakesTheDialogsAnswer()
    {
        Cues cues;
        cues.cues.chooseSlotFile(2); // cancelled: nothing changes
        QCOMPARE(cues.dialogs.fileRequests, 1);
        QCOMPARE(cues.paths(), QStringList({ "", "", "" }));
        // A cancelled dialog is counted as a request but must cause neither a signal nor a read of
        // a file.
        QCOMPARE(cues.shown.count(), 0);
        QVERIFY(cues.player.prepared.isEmpty());

        cues.dialogs.nextFile = QStringLiteral("/snd/Ding.WAV");
        cues.cues.chooseSlotFile(2);
        QCOMPARE(cues.dialogs.fileRequests, 2);
        QCOMPARE(cues.paths(), QStringList({ "", "/snd/Ding.WAV", "" }));
        QCOMPARE(cues.shown.count(), 1);
        QCOMPARE(
            cues.shown.at(0), QVariantList({ 2, QStringLiteral("Ding"), QStringLiteral("/snd/Ding.WAV") }));
        QCOMPARE(cues.player.prepared, QStringList { "/snd/Ding.WAV" });

        // Choosing the same file again reads it again: it may have changed since.
        cues.dialogs.nextFile = QStringLiteral("/snd/Ding.WAV");
        cues.cues.chooseSlotFile(2);
        // The path has not changed this time, and a shortcut for equal paths would leave this list
        // at one entry.
        QCOMPARE(cues.player.prepared, QStringList({ "/snd/Ding.WAV", "/snd/Ding.WAV" }));
    }

    void clearEmptiesTheSlot()
    {
        Cues cues;
        cues.cues.setPath(1, QStringLiteral("/a.wav"));
        cues.cues.setPath(3, QStringLiteral("/c.wav"));
        // Both setPath calls have sent a signal by now; emptying the spy makes the count below
        // cover clearSlot alone.
        cues.shown.clear();
        cues.cues.clearSlot(3);
        QCOMPARE(cues.paths(), QStringList({ "/a.wav", "", "" }));
        QCOMPARE(cues.shown.count(), 1);
        QCOMPARE(cues.shown.at(0), QVariantList({ 3, QStringLiteral("Без звука"), QString() }));
        QCOMPARE(cues.cues.slot(3).shownText(), QStringLiteral("Без звука"));
        // An empty slot still asks the player, with an empty name: it gives the alert.
        cues.cues.playSlot(3);
        cues.cues.playSlot(1);
        // The names come in the order of the calls, slot 3 and then slot 1, whose file survived
        // the clearing of its neighbour.
        QCOMPARE(cues.player.played, QStringList({ "", "/a.wav" }));
    }
};

// No widget is used, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestSoundCues)
#include "tst_soundcues.moc"
