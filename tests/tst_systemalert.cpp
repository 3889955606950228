#include "WindowFixture.h"
#include "WindowHelpers.h"
#include "core/game/GameController.h"
#include "core/sound/SoundCues.h"
#include "ui/chat/InputLine.h"
#include "ui/sound/AudioSinkPlayer.h"
#include "ui/sound/DecodedSound.h"
#include "ui/sound/SystemAlert.h"

#include <QTest>

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A short tone in the given libsndfile format: Ogg Vorbis as the sound theme ships, or WAV.
bool writeTone(const QString& path, int format)
{
    QDir().mkpath(QFileInfo(path).path());
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = 44100;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> samples(4410);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.5 * std::sin(double(i) * 0.1));
    const bool written
        = sf_writef_float(file, samples.data(), sf_count_t(samples.size())) == sf_count_t(samples.size());
    sf_close(file);
    return written;
}

const int Vorbis = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
const int Wav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// The real player, and which file each play() sounded.
class ListeningPlayer : public SoundPlayer
{
public:
    void prepare(const QString& path) override { real.prepare(path); }
    void play(const QString& path) override
    {
        heard.append(real.fileToPlay(path));
        real.play(path);
    }
    AudioSinkPlayer real;
    QStringList heard;
};

} // namespace

// The system's default sound: a path that plays nothing sounds the freedesktop sound
// theme's alert, decoded and played like any cue; only without the theme the bell rings.
class TestSystemAlert : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    QByteArray m_dataHome;
    QByteArray m_dataDirs;

    QString home() const { return m_folder.path() + QStringLiteral("/home"); }
    QString system() const { return m_folder.path() + QStringLiteral("/usr/share"); }
    static QString theme(const QString& base) { return base + QStringLiteral("/sounds/freedesktop/stereo/"); }

private Q_SLOTS:
    void initTestCase()
    {
        m_dataHome = qgetenv("XDG_DATA_HOME");
        m_dataDirs = qgetenv("XDG_DATA_DIRS");
    }

    void init()
    {
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
        qputenv("XDG_DATA_HOME", QFile::encodeName(home()));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(system()));
    }

    void cleanupTestCase()
    {
        qputenv("XDG_DATA_HOME", m_dataHome);
        qputenv("XDG_DATA_DIRS", m_dataDirs);
    }

    void theAlertStandsInForAPathThatPlaysNothing_data()
    {
        QTest::addColumn<QStringList>("files"); // "home:" or "system:" and the file's name
        QTest::addColumn<QString>("alert");
        QTest::newRow("the theme of the system") << QStringList { "system:bell.oga" } << "system:bell.oga";
        QTest::newRow("the player's own theme first")
            << QStringList { "system:bell.oga", "home:bell.oga" } << "home:bell.oga";
        QTest::newRow("the window system's alert before the bell") << QStringList { "system:bell.oga",
            "system:bell-window-system.oga" } << "system:bell-window-system.oga";
        QTest::newRow("a WAV copy") << QStringList { "system:bell.wav" } << "system:bell.wav";
        QTest::newRow("an alert that does not decode falls to the bell")
            << QStringList { "system:bell.oga!" } << QString();
        QTest::newRow("no theme: the bell") << QStringList {} << QString();
    }

    void theAlertStandsInForAPathThatPlaysNothing()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, alert);
        const auto place = [this](QString name) -> QString {
            name.remove(u'!');
            return theme(name.startsWith(QStringLiteral("home:")) ? home() : system())
                + name.section(u':', 1);
        };
        for (const QString& file : files) {
            if (file.endsWith(u'!')) {
                QDir().mkpath(QFileInfo(place(file)).path());
                QFile broken(place(file));
                QVERIFY(broken.open(QIODevice::WriteOnly));
                broken.write("not a sound");
            } else {
                QVERIFY(writeTone(place(file), file.endsWith(QStringLiteral(".wav")) ? Wav : Vorbis));
            }
        }
        const QString expected = alert.isEmpty() ? QString() : place(alert);
        const QString cue = m_folder.path() + QStringLiteral("/верно.wav");
        QVERIFY(writeTone(cue, Wav));
        const QString notASound = m_folder.path() + QStringLiteral("/text.wav");
        QFile text(notASound);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("RIFF but not really");
        text.close();

        AudioSinkPlayer player;
        QCOMPARE(player.fileToPlay(QString()), expected);
        QCOMPARE(player.fileToPlay(m_folder.path() + QStringLiteral("/missing.wav")), expected);
        QCOMPARE(player.fileToPlay(notASound), expected);
        QCOMPARE(player.fileToPlay(m_folder.path()), expected);
        QCOMPARE(player.fileToPlay(cue), cue);
        if (!expected.isEmpty()) {
            const auto decoded = DecodedSound::decode(expected);
            QVERIFY(decoded.has_value());
            QCOMPARE(decoded->frames(), qsizetype(4410));
        }
        // Played with no sound device: silent, and nothing breaks.
        player.play(QString());
    }

    // The theme this machine has (Debian: sound-theme-freedesktop): its Ogg Vorbis file
    // decodes through libsndfile, as the cues do.
    void theInstalledThemeDecodes()
    {
        qputenv("XDG_DATA_HOME", m_dataHome);
        qputenv("XDG_DATA_DIRS", m_dataDirs);
        const QString file = SystemAlert::themeFile();
        if (file.isEmpty())
            QSKIP("no freedesktop sound theme here (make deps installs sound-theme-freedesktop)");
        const auto decoded = DecodedSound::decode(file);
        QVERIFY2(decoded.has_value(), qPrintable(file));
        QVERIFY(decoded->channels >= 1);
        QVERIFY(decoded->frames() > decoded->sampleRate / 10);
        float peak = 0;
        for (float sample : decoded->samples)
            peak = std::max(peak, std::abs(sample));
        QVERIFY(peak > 0.01f);
    }

    // A new record with no record sound chosen sounds the theme's alert after the
    // correct-word cue, which it cuts short.
    void aRecordWithNoRecordSoundPlaysTheAlert_data()
    {
        QTest::addColumn<bool>("correctSound");
        QTest::newRow("a correct-word sound chosen") << true;
        QTest::newRow("no sound chosen at all") << false;
    }

    void aRecordWithNoRecordSoundPlaysTheAlert()
    {
        QFETCH(bool, correctSound);
        const QString alert = theme(system()) + QStringLiteral("bell.oga");
        QVERIFY(writeTone(alert, Vorbis));
        const QString cue = m_folder.path() + QStringLiteral("/верно.wav");
        QVERIFY(writeTone(cue, Wav));

        WindowFixture fixture(QByteArray("кот\n"));
        ListeningPlayer player;
        fixture.window = std::make_unique<MainWindow>(ProgramPlaces(fixture.folder()),
            MainWindowServices {
                &fixture.dialogs, &fixture.clock, &fixture.random, &player, &fixture.timers });
        MainWindow& window = *fixture.window;
        if (correctSound)
            window.sounds().setPath(1, cue);
        QVERIFY(window.sounds().slot(3).path().isEmpty());
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        fixture.questionDelay().fire();
        typeText(&window.inputLine(), QStringLiteral("кот"));
        pressEnter(&window.inputLine());
        QCOMPARE(player.heard, (QStringList { correctSound ? cue : alert, alert }));
        fixture.window.reset();
    }
};

QTEST_MAIN(TestSystemAlert)
#include "tst_systemalert.moc"
