#include "WindowFixture.h"
#include "app/SettingsPanel.h"
#include "sound/AudioSinkPlayer.h"
#include "sound/DecodedSound.h"
#include "sound/SoundCues.h"
#include "sound/SoundSlot.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace {
// Writes a short tone in the given libsndfile format.
QString writeTone(const QString& folder, const QString& name, int format, int channels, int rate)
{
    const QString path = folder + u'/' + name;
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return QString();
    std::vector<float> samples(size_t(rate / 10) * size_t(channels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * float(std::sin(double(i / size_t(channels)) * 0.06));
    sf_writef_float(file, samples.data(), rate / 10);
    sf_close(file);
    return path;
}
} // namespace

// The three sound cues: their boxes, the buttons and playback.
class TestSound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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

    void boxesShowTheSlotState()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        QLineEdit* box = window.settingsPanel().soundRows[0].box;
        QCOMPARE(box->text(), QStringLiteral("Без звука"));
        QCOMPARE(box->toolTip(), QString());
        QVERIFY(!box->isEnabled());
        window.sounds().setPath(1, QStringLiteral("/home/игрок/звуки/.wav"));
        QCOMPARE(box->text(), QString());
        QCOMPARE(box->toolTip(), QStringLiteral("/home/игрок/звуки/.wav"));
        window.sounds().setPath(1, QStringLiteral("/gone/Ding.WAV"));
        QCOMPARE(box->text(), QStringLiteral("Ding"));
    }

    void buttonsActOnTheirOwnSlot_data()
    {
        QTest::addColumn<int>("slot");
        QTest::newRow("correct word") << 1;
        QTest::newRow("wrong word") << 2;
        QTest::newRow("record") << 3;
    }

    void buttonsActOnTheirOwnSlot()
    {
        QFETCH(int, slot);
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        const SettingsPanel::SoundRow& row = window.settingsPanel().soundRows[size_t(slot - 1)];
        QCOMPARE(row.choose->toolTip(), QStringLiteral("Выбрать файл"));
        QCOMPARE(row.clear->toolTip(), QStringLiteral("Удалить звук"));
        QCOMPARE(row.play->toolTip(), QStringLiteral("Проиграть"));
        QCOMPARE(row.choose->text(), QStringLiteral("..."));

        row.choose->click(); // cancelled: nothing changes
        QCOMPARE(window.sounds().slot(slot).path(), QString());
        fixture.dialogs.nextFile = QStringLiteral("/snd/my.song.wav");
        row.choose->click();
        QCOMPARE(fixture.dialogs.fileRequests, 2);
        QCOMPARE(row.box->text(), QStringLiteral("my.song"));
        for (int other = 1; other <= 3; ++other)
            QCOMPARE(
                window.sounds().slot(other).path(), other == slot ? QStringLiteral("/snd/my.song.wav") : "");
        QCOMPARE(fixture.sound.prepared.last(), QStringLiteral("/snd/my.song.wav"));

        row.play->click();
        QCOMPARE(fixture.sound.played, QStringList { "/snd/my.song.wav" });
        row.clear->click();
        QCOMPARE(row.box->text(), QStringLiteral("Без звука"));
        row.play->click(); // an empty slot still asks the player, with an empty name
        QCOMPARE(fixture.sound.played, QStringList({ "/snd/my.song.wav", "" }));
    }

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
        QVERIFY(sound);
        QCOMPARE(sound->channels, channels);
        QCOMPARE(sound->sampleRate, rate);
        QCOMPARE(sound->frames(), rate / 10);
        // Rendered for a 48 kHz stereo 16-bit output: a tenth of a second.
        QAudioFormat out;
        out.setSampleRate(48000);
        out.setChannelCount(2);
        out.setSampleFormat(QAudioFormat::Int16);
        const QByteArray bytes = sound->render(out);
        QCOMPARE(bytes.size(), 4800 * 2 * 2);
        const auto* pcm = reinterpret_cast<const qint16*>(bytes.constData());
        qint16 peak = 0;
        for (int i = 0; i < 9600; ++i)
            peak = std::max<qint16>(peak, qint16(std::abs(pcm[i])));
        QVERIFY2(peak > 12000 && peak < 20000, qPrintable(QString::number(peak)));
    }

    void aCorruptOrMissingFileDoesNotDecode()
    {
        QTemporaryDir dir;
        QFile corrupt(dir.filePath(QStringLiteral("bad.wav")));
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        corrupt.write("RIFF\x10\0\0\0WAVEfmt garbage that is no sound");
        corrupt.close();
        QVERIFY(!DecodedSound::decode(corrupt.fileName()));
        QVERIFY(!DecodedSound::decode(dir.filePath(QStringLiteral("missing.wav"))));
        QVERIFY(!DecodedSound::decode(QString()));
    }

    void playingNeverBlocks()
    {
        // Headless machines have no audio device: playback fails silently, at once.
        QTemporaryDir dir;
        const QString path
            = writeTone(dir.path(), QStringLiteral("cue.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100);
        AudioSinkPlayer player;
        player.prepare(path);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 20; ++i) {
            player.play(path);
            player.play(QString());
            player.play(dir.filePath(QStringLiteral("missing.wav")));
        }
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        player.play(path);
        QTest::qWait(50);
    }
};

QTEST_MAIN(TestSound)
#include "tst_sound.moc"
