/*
 * Tests sound from the file up to the panel's buttons. Two helpers make the input: one writes real
 * tones through libsndfile, the other builds WAV bytes by hand so that the header can claim
 * anything. The first tests hand these to DecodedSound and check the samples it keeps and the
 * bytes render makes of them. One test runs ServerSoundPlayer against an address where nothing
 * listens, and the rest start a window through WindowFixture and compare its boxes, its slots and
 * what the fixture recorded.
 */
#include "WindowFixture.h"
#include "core/sound/SoundCues.h"
#include "ui/sound/DecodedSound.h"
#include "ui/sound/ServerSoundPlayer.h"
#include "ui/window/SettingsPanel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QtEndian>

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {
// Writes a tone of the given length in tenths of a second in a libsndfile format.
QString writeTone(
    const QString& folder, const QString& name, int format, int channels, int rate, int tenths = 1)
{
    const QString path = folder + u'/' + name;
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    // An empty path tells the caller that libsndfile could not create the file.
    if (!file)
        return QString();
    // The division drops a remainder, so the length is exact for rates divisible by ten: 22050 Hz
    // gives 2205 frames, the same rate / 10 that the decoding test expects.
    const sf_count_t frames = sf_count_t(rate / 10) * tenths;
    std::vector<float> samples(size_t(frames) * size_t(channels));
    // Samples are interleaved, so i / channels is the frame number and all channels of a frame get
    // the same value. The step is 0.06 radians a frame, so the pitch follows the rate: about 421
    // Hz at 44100.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * float(std::sin(double(i / size_t(channels)) * 0.06));
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return path;
}

// A 16-bit PCM WAV file of silence whose header says what the row says.
QByteArray wavHeader(quint32 rate, quint16 channels, quint16 bits = 16, quint32 dataBytes = 400)
{
    QByteArray file;
    // Converting first and then appending the raw bytes gives little-endian fields on any host, as
    // RIFF requires.
    auto put32 = [&file](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        file.append(reinterpret_cast<const char*>(&le), 4);
    };
    auto put16 = [&file](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        file.append(reinterpret_cast<const char*>(&le), 2);
    };
    // Bytes in one frame, cut to the 16 bits of the header field: 65535 channels of two bytes make
    // 131070, which is stored as 65534.
    const auto blockAlign = quint16(channels * (bits / 8));
    file.append("RIFF");
    // The RIFF size leaves out its own tag and length, 8 bytes: a header of 44 bytes less 8 is the
    // 36 here.
    put32(36 + dataBytes);
    file.append("WAVEfmt ");
    // A plain fmt chunk is 16 bytes long, and the format tag 1 after it means integer PCM.
    put32(16);
    put16(1);
    put16(channels);
    put32(rate);
    // The product is unsigned, so the extreme rates wrap round and do not overflow: 4294967295
    // times 2 is stored as 4294967294.
    put32(rate * blockAlign);
    put16(blockAlign);
    put16(bits);
    file.append("data");
    put32(dataBytes);
    file.append(QByteArray(qsizetype(dataBytes), '\x10'));
    return file;
}

void click(QToolButton* button)
{
    // The position is in the button's own coordinates, hence rect() and not geometry(), which is
    // relative to the parent.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}
} // namespace

// Sound files decoded for playback, the player on the real audio output, and the
// panel's sound buttons working through the window.
class TestSound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rates lie below, at and above the 48000 Hz that the test renders to, so conversion is
    // tried in both directions as well as not at all.
    void everyCommonWavFormatDecodes_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::newRow("8-bit mono") << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 1 << 8000;
        QTest::newRow("16-bit stereo") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 2 << 44100;
        QTest::newRow("24-bit mono") << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 1 << 48000;
        QTest::newRow("32-bit stereo") << (SF_FORMAT_WAV | SF_FORMAT_PCM_32) << 2 << 22050;
        QTest::newRow("float stereo") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 2 << 96000;
        // The samples are stored as in the 16-bit row, but the header uses the extensible form of
        // the fmt chunk.
        QTest::newRow("extensible 16-bit") << (SF_FORMAT_WAVEX | SF_FORMAT_PCM_16) << 2 << 44100;
    }

    void everyCommonWavFormatDecodes()
    {
        QFETCH(int, format);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QTemporaryDir dir;
        const QString path = writeTone(dir.path(), QStringLiteral("tone.wav"), format, channels, rate);
        QVERIFY(!path.isEmpty());
        const auto sound = DecodedSound::decode(path);
        // A failed QVERIFY returns from the test, so the empty optional is not read below.
        QVERIFY(sound);
        QCOMPARE(sound->channels, channels);
        QCOMPARE(sound->sampleRate, rate);
        // Decoding keeps the file's own rate, so 96000 Hz gives 9600 frames; only render converts.
        QCOMPARE(sound->frames(), rate / 10);
        // Rendered for a 48 kHz stereo 16-bit output: a tenth of a second.
        const QByteArray bytes = sound->render({ 48000, 2, DecodedSound::SampleFormat::Int16 });
        // 4800 frames of two channels at two bytes each make 19200 bytes, whatever the rate of the
        // file.
        QCOMPARE(bytes.size(), 4800 * 2 * 2);
        const auto* pcm = reinterpret_cast<const qint16*>(bytes.constData());
        qint16 peak = 0;
        for (int i = 0; i < 9600; ++i)
            peak = std::max<qint16>(peak, qint16(std::abs(pcm[i])));
        // The tone's amplitude of 0.5 is about 16384 in 16 bits. The limits leave room for 8-bit
        // rounding and for resampling, yet a result of half or twice the loudness falls outside
        // them.
        QVERIFY2(peak > 12000 && peak < 20000, qPrintable(QString::number(peak)));
        // As the sound server is handed it: the file's own rate and channels, as floats.
        const QByteArray own = sound->render({ rate, channels, DecodedSound::SampleFormat::Float32 });
        // Without a change of rate the frame count must stay exact: 48000 Hz mono gives 4800 * 1 *
        // 4 = 19200 bytes.
        QCOMPARE(own.size(), qsizetype(rate / 10) * channels * 4);
        // The same bytes in memory decode alike.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto fromBytes = DecodedSound::decodeBytes(file.readAll());
        QVERIFY(fromBytes);
        QCOMPARE(fromBytes->samples, sound->samples);
    }

    // What no sound can be is refused, as a file that cannot be found: the desktop's alert
    // plays instead. The bounds themselves are sounds.
    void implausibleFormatsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("plays");
        // 999 and 384001 lie one step outside the limits; the two rows after the loop take the
        // limits themselves. The largest value does not fit a signed 32-bit integer.
        for (quint32 rate : { 0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 999u, 384001u, 4294967295u })
            QTest::addRow("%u Hz", rate) << wavHeader(rate, 1) << false;
        QTest::newRow("1000 Hz") << wavHeader(1000, 1) << true;
        QTest::newRow("384000 Hz") << wavHeader(384000, 2) << true;
        QTest::newRow("no channels") << wavHeader(44100, 0) << false;
        // The data size is ten whole frames, 18 * 2 * 10 = 360 bytes, so this row and the next
        // differ in the channel count and not in being short of samples.
        QTest::newRow("18 channels") << wavHeader(44100, 18, 16, 18 * 2 * 10) << true;
        QTest::newRow("19 channels") << wavHeader(44100, 19, 16, 19 * 2 * 10) << false;
        QTest::newRow("65535 channels") << wavHeader(44100, 65535, 16, 65535 * 2) << false;
        QTest::newRow("no samples") << wavHeader(44100, 1, 16, 0) << false;
        // The fmt chunk runs from byte 12 to byte 36, so a cut at 30 falls inside it.
        QTest::newRow("truncated header") << wavHeader(44100, 1).left(30) << false;
        QByteArray lying = wavHeader(44100, 1);
        // The 100 bytes left are 50 whole mono frames, which are still worth playing.
        lying.truncate(44 + 100); // the header promises 400 bytes of samples
        QTest::newRow("fewer samples than the header says") << lying << true;
        QTest::newRow("not a sound") << QByteArray("RIFF\x10\0\0\0WAVEfmt garbage") << false;
    }

    void implausibleFormatsAreRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, plays);
        const auto sound = DecodedSound::decodeBytes(file);
        QCOMPARE(sound.has_value(), plays);
        if (!sound)
            return;
        // The row of 18 channels is accepted too, but has to come out as stereo.
        QVERIFY(sound->channels == 1 || sound->channels == 2);
        QVERIFY(sound->frames() > 0);
        const QByteArray bytes
            = sound->render({ sound->sampleRate, sound->channels, DecodedSound::SampleFormat::Float32 });
        // Rendered at its own rate and channels a sound keeps its frame count, at the limits of
        // 1000 and 384000 Hz as well.
        QCOMPARE(bytes.size(), sound->frames() * sound->channels * 4);
    }

    // More than two channels: the front left and right ones are kept.
    void manyChannelsKeepTheFrontPair()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("six.wav"));
        SF_INFO info {};
        info.samplerate = 48000;
        info.channels = 6;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
        QVERIFY(file);
        std::vector<float> frames;
        // Channel c holds 0.1 * (c + 1) in every frame, from 0.1 to 0.6, so the value of a kept
        // sample tells which channel it came from.
        for (int f = 0; f < 100; ++f)
            for (int c = 0; c < 6; ++c)
                frames.push_back(0.1f * float(c + 1));
        sf_writef_float(file, frames.data(), 100);
        sf_close(file);
        const auto sound = DecodedSound::decode(path);
        QVERIFY(sound);
        QCOMPARE(sound->channels, 2);
        QCOMPARE(sound->frames(), qsizetype(100));
        QCOMPARE(sound->samples.at(0), 0.1f);
        QCOMPARE(sound->samples.at(1), 0.2f);
        // Mixed down to one channel for a mono output.
        const QByteArray mono = sound->render({ 48000, 1, DecodedSound::SampleFormat::Float32 });
        float first;
        // Copying the bytes avoids reading a float through a char pointer, with its alignment and
        // aliasing rules.
        std::memcpy(&first, mono.constData(), 4);
        // The mean of the kept pair 0.1 and 0.2 is 0.15; a mix of all six channels would give
        // 0.35.
        QVERIFY(std::abs(first - 0.15f) < 1e-6f);
    }

    void aCorruptOrMissingFileDoesNotDecode()
    {
        QTemporaryDir dir;
        QFile corrupt(dir.filePath(QStringLiteral("bad.wav")));
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        corrupt.write("RIFF\x10\0\0\0WAVEfmt garbage that is no sound");
        // Closing flushes the bytes to disk before decode opens the file by its name.
        corrupt.close();
        QVERIFY(!DecodedSound::decode(corrupt.fileName()));
        QVERIFY(!DecodedSound::decode(dir.filePath(QStringLiteral("missing.wav"))));
        // An empty path is what an empty slot holds, so it must fail like a missing file.
        QVERIFY(!DecodedSound::decode(QString()));
    }

    // Where no sound server answers (as here: a server address where none listens), every
    // cue, a decoded file as much as an empty slot, rings the window system's bell.
    void withoutASoundServerTheBellRings()
    {
        QTemporaryDir dir;
        const QString cue
            = writeTone(dir.path(), QStringLiteral("cue.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100);
        // The desktop's alert finds its server as every client does, by PULSE_SERVER.
        const QByteArray nowhere
            = QByteArrayLiteral("unix:") + QFile::encodeName(dir.filePath(QStringLiteral("none")));
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", nowhere);
        // The guard also runs when a failing check returns early, so later tests do not inherit
        // the dead address. A null value means the variable was not set, and it is then removed,
        // not set to an empty string. The player is declared later and so is destroyed before the
        // variable changes back.
        const auto restore = qScopeGuard([&server] {
            if (server.isNull())
                qunsetenv("PULSE_SERVER");
            else
                qputenv("PULSE_SERVER", server);
        });
        ServerSoundPlayer player(nullptr, nowhere);
        QSignalSpy bells(&player, &ServerSoundPlayer::bellRung);
        player.prepare(cue);
        player.play(cue);
        // The macro keeps the event loop running until the count is reached, so the bell may ring
        // after play has returned.
        QTRY_COMPARE(bells.size(), 1);
        QCOMPARE(player.lastSounded(), ServerSoundPlayer::Sounded::Bell);
        QVERIFY(!player.output().isBusy());
        player.play(QString());
        QTRY_COMPARE(bells.size(), 2);
        // The connection is tried again at the next cue: a server may have started meanwhile.
        player.play(cue);
        QTRY_COMPARE(bells.size(), 3);
    }

    void theBoxesShowTheSlots()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        // Rows count from 0 and slots from 1, so row 0 shows the slot that setPath(1, ...)
        // changes.
        QLineEdit* box = window.settingsPanel().soundRows[0].box;
        QCOMPARE(box->text(), QStringLiteral("Без звука"));
        QCOMPARE(box->toolTip(), QString());
        QVERIFY(!box->isEnabled());
        window.sounds().setPath(1, QStringLiteral("/home/игрок/звуки/.wav"));
        // A file named only by its extension gives an empty text, which differs from the text of
        // an empty slot; the tool tip still shows the whole path.
        QCOMPARE(box->text(), QString());
        QCOMPARE(box->toolTip(), QStringLiteral("/home/игрок/звуки/.wav"));
        // The text comes from the path alone, so the file need not exist.
        window.sounds().setPath(1, QStringLiteral("/gone/Ding.WAV"));
        QCOMPARE(box->text(), QStringLiteral("Ding"));
        QCOMPARE(box->toolTip(), QStringLiteral("/gone/Ding.WAV"));
    }

    void theButtonsActOnTheirOwnSlot_data()
    {
        QTest::addColumn<int>("slot");
        QTest::newRow("correct word") << 1;
        QTest::newRow("wrong word") << 2;
        QTest::newRow("record") << 3;
    }

    // Takes one row through a cancelled choice, a choice, playing and clearing. After the choice
    // it also looks at the other two slots and boxes, which would show a button wired to the wrong
    // slot.
    void theButtonsActOnTheirOwnSlot()
    {
        QFETCH(int, slot);
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const SettingsPanel::SoundRow& row = window.settingsPanel().soundRows[size_t(slot - 1)];
        // The buttons are clicked as the player clicks them: on the open panel.
        if (!row.play->isVisible())
            QTest::mouseClick(
                &window.panelToggle(), Qt::LeftButton, {}, window.panelToggle().rect().center());
        QVERIFY(row.choose->isVisible() && row.clear->isVisible() && row.play->isVisible());
        QCOMPARE(row.choose->toolTip(), QStringLiteral("Выбрать файл"));
        QCOMPARE(row.clear->toolTip(), QStringLiteral("Удалить звук"));
        QCOMPARE(row.play->toolTip(), QStringLiteral("Проиграть"));
        QCOMPARE(row.choose->text(), QStringLiteral("..."));

        click(row.choose); // cancelled: nothing changes
        QCOMPARE(fixture.dialogs.fileRequests, 1);
        QCOMPARE(window.sounds().slot(slot).path(), QString());
        QCOMPARE(row.box->text(), QStringLiteral("Без звука"));
        fixture.dialogs.nextFile = QStringLiteral("/snd/my.song.wav");
        click(row.choose);
        QCOMPARE(fixture.dialogs.fileRequests, 2);
        QCOMPARE(row.box->text(), QStringLiteral("my.song"));
        QCOMPARE(row.box->toolTip(), QStringLiteral("/snd/my.song.wav"));
        for (int other = 1; other <= 3; ++other) {
            QCOMPARE(window.sounds().slot(other).path(),
                other == slot ? QStringLiteral("/snd/my.song.wav") : QString());
            if (other != slot)
                QCOMPARE(window.settingsPanel().soundRows[size_t(other - 1)].box->text(),
                    QStringLiteral("Без звука"));
        }
        // The player gets the file as soon as it is chosen, before play is clicked.
        QCOMPARE(fixture.sound.prepared.last(), QStringLiteral("/snd/my.song.wav"));

        click(row.play);
        // The whole list is compared, so choosing the file must not have played it as well.
        QCOMPARE(fixture.sound.played, QStringList { "/snd/my.song.wav" });
        click(row.clear);
        QCOMPARE(row.box->text(), QStringLiteral("Без звука"));
        // QString compares null and empty as equal, so this holds for either kind of cleared path.
        QCOMPARE(window.sounds().slot(slot).path(), QString());
        click(row.play); // an empty slot still asks the player, with an empty name
        QCOMPARE(fixture.sound.played, QStringList({ "/snd/my.song.wav", "" }));
    }
};

QTEST_MAIN(TestSound)
#include "tst_sound.moc"
