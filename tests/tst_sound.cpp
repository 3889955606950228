#include "WindowFixture.h"
#include "core/sound/SoundCues.h"
#include "ui/sound/AudioSinkPlayer.h"
#include "ui/sound/DecodedSound.h"
#include "ui/window/SettingsPanel.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <sndfile.h>

#include <cmath>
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
    if (!file)
        return QString();
    const sf_count_t frames = sf_count_t(rate / 10) * tenths;
    std::vector<float> samples(size_t(frames) * size_t(channels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * float(std::sin(double(i / size_t(channels)) * 0.06));
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return path;
}

void click(QToolButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}
} // namespace

// Sound files decoded for playback, the player on the real audio output, and the
// panel's sound buttons working through the window.
class TestSound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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

    void aPathWithNoSoundOpensNoStream()
    {
        // An empty slot, a missing or a corrupt file give the desktop's alert, never a stream.
        QTemporaryDir dir;
        QFile corrupt(dir.filePath(QStringLiteral("bad.wav")));
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        corrupt.write("RIFF garbage");
        corrupt.close();
        AudioSinkPlayer player;
        for (const QString& path :
            { QString(), dir.filePath(QStringLiteral("missing.wav")), corrupt.fileName() }) {
            player.prepare(path);
            player.play(path);
            QVERIFY2(!player.findChild<QAudioSink*>(), qPrintable(path));
        }
    }

    // Playing a cue opens a stream on the default output that takes the samples.
    // CTest runs this headless, where there is usually no sound server: the end-to-end
    // test runs the program against a sound server with a null sink and sees the stream.
    void playingACueStreamsItsSamples()
    {
        if (QMediaDevices::defaultAudioOutput().isNull())
            QSKIP(
                "no audio output here (start a sound server, e.g. PulseAudio with a null sink, to run this)");
        QTemporaryDir dir;
        const QString path
            = writeTone(dir.path(), QStringLiteral("cue.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 5);
        const QString other = writeTone(
            dir.path(), QStringLiteral("other.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000, 5);
        AudioSinkPlayer player;
        player.prepare(path);
        player.prepare(other);
        player.play(path);
        QList<QAudioSink*> sinks = player.findChildren<QAudioSink*>();
        QCOMPARE(sinks.size(), 1);
        QPointer<QAudioSink> first = sinks.first();
        QVERIFY(first->state() == QAudio::ActiveState || first->state() == QAudio::IdleState);
        QTRY_VERIFY_WITH_TIMEOUT(first && first->processedUSecs() > 0, 5000);

        // A new cue stops the one still playing: one stream at a time.
        player.play(other);
        QVERIFY(!first);
        sinks = player.findChildren<QAudioSink*>();
        QCOMPARE(sinks.size(), 1);
        QPointer<QAudioSink> second = sinks.first();
        QTRY_VERIFY_WITH_TIMEOUT(second && second->processedUSecs() > 0, 5000);
        // At the end of its samples the stream is closed.
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), QAudio::StoppedState, 10000);
        QCOMPARE(second->error(), QAudio::NoError);
    }

    void theBoxesShowTheSlots()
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
        QCOMPARE(box->toolTip(), QStringLiteral("/gone/Ding.WAV"));
    }

    void theButtonsActOnTheirOwnSlot_data()
    {
        QTest::addColumn<int>("slot");
        QTest::newRow("correct word") << 1;
        QTest::newRow("wrong word") << 2;
        QTest::newRow("record") << 3;
    }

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
        QCOMPARE(fixture.sound.prepared.last(), QStringLiteral("/snd/my.song.wav"));

        click(row.play);
        QCOMPARE(fixture.sound.played, QStringList { "/snd/my.song.wav" });
        click(row.clear);
        QCOMPARE(row.box->text(), QStringLiteral("Без звука"));
        QCOMPARE(window.sounds().slot(slot).path(), QString());
        click(row.play); // an empty slot still asks the player, with an empty name
        QCOMPARE(fixture.sound.played, QStringList({ "/snd/my.song.wav", "" }));
    }
};

QTEST_MAIN(TestSound)
#include "tst_sound.moc"
