#include "ui/sound/CueChooser.h"
#include "ui/sound/PulseOutput.h"
#include "ui/sound/SoundSource.h"
#include "ui/sound/SoundTheme.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <vector>

namespace {

QString writeTone(const QString& path, int rate, int channels, qint64 frames)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return QString();
    std::vector<short> block(size_t(8192 * channels), 3000);
    for (qint64 done = 0; done < frames;) {
        const qint64 count = std::min<qint64>(8192, frames - done);
        sf_writef_short(file, block.data(), count);
        done += count;
    }
    sf_close(file);
    return path;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A theme in a data folder: its index (folders, parents) and the event files it holds.
void writeTheme(const QString& data, const QString& name, const QByteArray& index, const QStringList& files)
{
    writeFile(data + QStringLiteral("/sounds/") + name + QStringLiteral("/index.theme"), index);
    for (const QString& file : files)
        writeFile(data + QStringLiteral("/sounds/") + name + u'/' + file, "sound");
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// A sound server that never answers, as a stopped one: its socket takes connections into its
// backlog and nothing more.
class SilentServer
{
public:
    explicit SilentServer(const QString& path)
    {
        m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(std::min<qsizetype>(name.size(), 100)));
        m_ok = ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(m_socket, 64) == 0;
    }
    ~SilentServer() { ::close(m_socket); }
    bool isListening() const { return m_ok; }

private:
    int m_socket = -1;
    bool m_ok = false;
};

} // namespace

// The sound output's thread and what it decides there: which file a cue plays (the cue's own,
// the sound theme's alert), and that a server which does not answer holds up nothing.
class TestSoundOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The desktop's own choices (event sounds off, another theme) stay out of the test.
    void initTestCase() { qputenv("GSETTINGS_BACKEND", "memory"); }

    // The freedesktop sound theme rules, as the alert is looked up.
    void theAlertIsFoundByTheThemeRules_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("expected"); // relative to the data folders' parent; empty: none
        QTest::addColumn<int>("result");
        const int found = int(SoundTheme::Lookup::Result::Found);
        QTest::newRow("the event's own file") << "own"
                                              << "home/sounds/own/stereo/bell-window-system.oga" << found;
        QTest::newRow("a shorter name") << "short"
                                        << "home/sounds/short/stereo/bell.wav" << found;
        QTest::newRow("inherited") << "child"
                                   << "system/sounds/parent/stereo/bell.ogg" << found;
        QTest::newRow("the locale's file first") << "local"
                                                 << "system/sounds/local/stereo/ru/bell.oga" << found;
        QTest::newRow("disabled") << "quiet"
                                  << "system/sounds/quiet/stereo/bell.disabled"
                                  << int(SoundTheme::Lookup::Result::Disabled);
        QTest::newRow("only another profile: freedesktop")
            << "surround"
            << "system/sounds/freedesktop/stereo/bell.oga" << found;
        QTest::newRow("unknown theme: freedesktop") << "none"
                                                    << "system/sounds/freedesktop/stereo/bell.oga" << found;
        QTest::newRow("a loop of parents: freedesktop")
            << "loop"
            << "system/sounds/freedesktop/stereo/bell.oga" << found;
        QTest::newRow("a name that leaves the folder")
            << "../system/sounds/own"
            << "system/sounds/freedesktop/stereo/bell.oga" << found;
        QTest::newRow("the player's folder before the system's")
            << "both"
            << "home/sounds/both/stereo/bell.oga" << found;
    }

    void theAlertIsFoundByTheThemeRules()
    {
        QFETCH(QString, theme);
        QFETCH(QString, expected);
        QFETCH(int, result);
        QTemporaryDir root;
        const QString home = root.filePath(QStringLiteral("home"));
        const QString system = root.filePath(QStringLiteral("system"));
        const QByteArray stereo
            = "[Sound Theme]\nName=x\nDirectories=stereo\n\n[stereo]\nOutputProfile=stereo\n";
        writeTheme(system, QStringLiteral("freedesktop"), stereo, { QStringLiteral("stereo/bell.oga") });
        writeTheme(home, QStringLiteral("own"), stereo,
            { QStringLiteral("stereo/bell-window-system.oga"), QStringLiteral("stereo/bell.oga") });
        writeTheme(home, QStringLiteral("short"), stereo, { QStringLiteral("stereo/bell.wav") });
        writeTheme(system, QStringLiteral("parent"), stereo, { QStringLiteral("stereo/bell.ogg") });
        writeTheme(system, QStringLiteral("child"),
            "[Sound Theme]\nInherits=nothing, parent\nDirectories=stereo\n", {});
        writeTheme(system, QStringLiteral("local"), stereo,
            { QStringLiteral("stereo/ru/bell.oga"), QStringLiteral("stereo/bell.oga") });
        writeTheme(system, QStringLiteral("quiet"), stereo, { QStringLiteral("stereo/bell.disabled") });
        writeTheme(system, QStringLiteral("surround"),
            "[Sound Theme]\nDirectories=51\n\n[51]\nOutputProfile=5.1\n", { QStringLiteral("51/bell.oga") });
        writeTheme(system, QStringLiteral("loop"), "[Sound Theme]\nInherits=loop2\nDirectories=stereo\n", {});
        writeTheme(system, QStringLiteral("loop2"), "[Sound Theme]\nInherits=loop\nDirectories=stereo\n", {});
        writeTheme(home, QStringLiteral("both"), stereo, { QStringLiteral("stereo/bell.oga") });
        writeTheme(home, QStringLiteral("hollow"), stereo, { QStringLiteral("stereo/bell.wav") });
        QVERIFY(QDir().mkpath(home + QStringLiteral("/sounds/hollow/stereo/bell-window-system.oga")));
        writeTheme(home, QStringLiteral("escape"), "[Sound Theme]\nDirectories=../own/stereo\n", {});
        writeTheme(
            system, QStringLiteral("both"), stereo, { QStringLiteral("stereo/bell-window-system.oga") });

        const auto lookup = SoundTheme::find(
            QStringLiteral("bell-window-system"), theme, { home, system }, QStringLiteral("ru_RU.UTF-8"));
        QCOMPARE(int(lookup.result), result);
        QCOMPARE(lookup.path, root.filePath(expected));
    }

    void noThemeWithTheSoundFindsNothing()
    {
        QTemporaryDir root;
        const auto lookup = SoundTheme::find(
            QStringLiteral("bell-window-system"), QStringLiteral("freedesktop"), { root.path() });
        QCOMPARE(lookup.result, SoundTheme::Lookup::Result::Missing);
        QVERIFY(lookup.path.isEmpty());
    }

    // What a slot's path plays: its file where it is a regular file that plays; the theme's
    // alert for anything else, which never blocks (a FIFO with no writer, a device that never
    // ends, a folder).
    void whatAPathPlays_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("outcome");
        QTest::newRow("a sound file") << "file" << int(PulseOutput::Outcome::Cue);
        QTest::newRow("empty") << "empty" << int(PulseOutput::Outcome::Alert);
        QTest::newRow("missing") << "missing" << int(PulseOutput::Outcome::Alert);
        QTest::newRow("a FIFO") << "fifo" << int(PulseOutput::Outcome::Alert);
        QTest::newRow("a FIFO with a writer that sends nothing")
            << "fifo writer" << int(PulseOutput::Outcome::Alert);
        QTest::newRow("/dev/zero") << "device" << int(PulseOutput::Outcome::Alert);
        QTest::newRow("a folder") << "folder" << int(PulseOutput::Outcome::Alert);
        QTest::newRow("no theme has the alert") << "no theme" << int(PulseOutput::Outcome::Unavailable);
        QTest::newRow("the theme disables it") << "disabled" << int(PulseOutput::Outcome::Silence);
    }

    void whatAPathPlays()
    {
        QFETCH(QString, kind);
        QFETCH(int, outcome);
        QTemporaryDir root;
        const QString data = root.filePath(QStringLiteral("data"));
        const QString alert = writeTone(root.filePath(QStringLiteral("bell.wav")), 8000, 1, 800);
        QVERIFY(!alert.isEmpty());
        if (kind != QStringLiteral("no theme")) {
            QDir().mkpath(data + QStringLiteral("/sounds/freedesktop/stereo"));
            writeFile(data + QStringLiteral("/sounds/freedesktop/index.theme"),
                "[Sound Theme]\nDirectories=stereo\n");
            if (kind == QStringLiteral("disabled"))
                writeFile(data + QStringLiteral("/sounds/freedesktop/stereo/bell.disabled"), "");
            else
                QVERIFY(QFile::copy(alert, data + QStringLiteral("/sounds/freedesktop/stereo/bell.wav")));
        }
        QString path;
        int writer = -1;
        if (kind == QStringLiteral("file")) {
            path = writeTone(root.filePath(QStringLiteral("cue.wav")), 44100, 2, 4410);
        } else if (kind.startsWith(QStringLiteral("fifo"))) {
            path = root.filePath(QStringLiteral("pipe.wav"));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            // Held open for writing: a read of it would wait for ever.
            if (kind == QStringLiteral("fifo writer"))
                writer = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        } else if (kind == QStringLiteral("device")) {
            path = QStringLiteral("/dev/zero");
        } else if (kind == QStringLiteral("folder")) {
            path = root.path();
        } else if (kind != QStringLiteral("empty")) {
            path = root.filePath(QStringLiteral("gone.wav"));
        }
        // The chooser answers at once whatever the path is (on a thread of the test's, so that one
        // that waits is seen to wait, and let go when the writer goes).
        CueChooser chooser(QByteArray(), { data });
        auto choosing = std::async(std::launch::async, [&chooser, &path] { return chooser.choose(path); });
        const bool answered = choosing.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (writer >= 0)
            ::close(writer);
        QVERIFY2(answered, "the chooser waits on the path");
        const PulseOutput::Choice choice = choosing.get();
        QCOMPARE(int(choice.outcome), outcome);
        const bool plays
            = choice.outcome == PulseOutput::Outcome::Cue || choice.outcome == PulseOutput::Outcome::Alert;
        QCOMPARE(choice.source != nullptr, plays);
        if (choice.source)
            QCOMPARE(choice.source->sampleRate(), kind == QStringLiteral("file") ? 44100 : 8000);
    }

    // A cue of ten minutes plays from its file block by block: it is read to its end, and never
    // held whole in memory.
    void aLongCueIsStreamed()
    {
        QTemporaryDir root;
        constexpr qint64 Frames = SoundSource::MaxSeconds * 48000;
        const QString path = writeTone(root.filePath(QStringLiteral("long.wav")), 48000, 2, Frames);
        QVERIFY(!path.isEmpty());
        const qint64 before = residentKiB();
        auto source = SoundSource::openFile(path);
        QVERIFY(source);
        QCOMPARE(source->frames(), Frames);
        std::vector<float> block(4800 * 2);
        qint64 total = 0;
        qint64 largest = 0;
        while (const qsizetype read = source->read(block.data(), 4800)) {
            total += read;
            if (total % (48000 * 60) < 4800)
                largest = std::max(largest, residentKiB() - before);
        }
        QCOMPARE(total, Frames);
        // The whole cue as floats would be 220 MiB; its page cache is not this process's.
        QVERIFY2(largest < 8 * 1024, qPrintable(QStringLiteral("%1 KiB more while reading").arg(largest)));
        // One frame past the longest cue is no cue.
        const QString longer
            = writeTone(root.filePath(QStringLiteral("longer.wav")), 8000, 1, 8000 * 600 + 1);
        QVERIFY(!SoundSource::openFile(longer));
    }

    // A server that takes the connection and never answers, as a stopped one: play() returns at
    // once every time, the cue is dropped at its deadline instead of waiting to be played when
    // the server wakes, and the output ends without waiting for the server.
    void aServerThatDoesNotAnswerHoldsUpNothing()
    {
        QTemporaryDir root;
        const QString socket = root.filePath(QStringLiteral("native"));
        SilentServer server(socket);
        QVERIFY(server.isListening());
        const QString cue = writeTone(root.filePath(QStringLiteral("cue.wav")), 44100, 2, 4410);
        QElapsedTimer timer;
        timer.start();
        auto output
            = std::make_unique<PulseOutput>(nullptr, QByteArrayLiteral("unix:") + QFile::encodeName(socket));
        QSignalSpy sounded(output.get(), &PulseOutput::sounded);
        // The calling thread's own processor time: what play() costs it, whatever else the machine does.
        auto threadTime = [] {
            timespec now {};
            ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
        };
        qint64 slowest = 0;
        for (int i = 0; i < 16; ++i) {
            const qint64 before = threadTime();
            output->play(cue);
            slowest = std::max(slowest, threadTime() - before);
        }
        QVERIFY2(slowest < 1000000, qPrintable(QStringLiteral("play() took %1 µs").arg(slowest / 1000)));
        QTRY_COMPARE(sounded.size(), 1);
        QCOMPARE(sounded.at(0).at(0).value<PulseOutput::Outcome>(), PulseOutput::Outcome::Dropped);
        QVERIFY(timer.elapsed() >= PulseOutput::StartDeadlineMs);
        QVERIFY(!output->isBusy());
        QVERIFY(!output->isConnected());
        // The next cue is tried again, and dropped again: the server still does not answer.
        output->play(cue);
        QTRY_COMPARE(sounded.size(), 2);
        QCOMPARE(sounded.at(1).at(0).value<PulseOutput::Outcome>(), PulseOutput::Outcome::Dropped);
        QElapsedTimer end;
        end.start();
        output.reset();
        QVERIFY(end.elapsed() < PulseOutput::ShutdownWaitMs);
    }
};

QTEST_GUILESS_MAIN(TestSoundOutput)
#include "tst_soundoutput.moc"
