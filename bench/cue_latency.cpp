// How soon a cue is heard: from the Enter key of a correct answer to the cue's first frame
// reaching the sound server's sink. A PulseAudio server (or PipeWire's) of the bench's own
// runs with a null sink, whose monitor is recorded in this process in 5 ms fragments, so
// each figure is the handler's work, the stream's set-up, the sink's mixing and at most one
// recording fragment. A silent stream of 20 ms keeps the null sink mixing in short blocks, as
// a desktop's sound card does; an idle null sink would mix two seconds at a time. The window is the
// program's, on fake timers and clock; the cues are played by the program's sound player.
#include "FakeServices.h"
#include "ProgramFolderFixture.h"
#include "WindowHelpers.h"
#include "core/platform/ProgramPlaces.h"
#include "core/sound/SoundCues.h"
#include "ui/chat/InputLine.h"
#include "ui/platform/GameApplication.h"
#include "ui/sound/LazySoundPlayer.h"
#include "ui/sound/PulseOutput.h"
#include "ui/window/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <pulse/pulseaudio.h>

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <signal.h>
#include <time.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

// The monitor of the sink, recorded as it plays: the moment the first loud fragment arrives.
class MonitorRecorder
{
public:
    explicit MonitorRecorder(const QByteArray& server)
        : m_mainloop(pa_threaded_mainloop_new())
    {
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_mainloop), "lexiquester-bench");
        pa_context_connect(m_context, server.constData(), PA_CONTEXT_NOAUTOSPAWN, nullptr);
        pa_threaded_mainloop_start(m_mainloop);
    }
    ~MonitorRecorder()
    {
        pa_threaded_mainloop_lock(m_mainloop);
        for (pa_stream* stream : { m_stream, m_silence }) {
            if (stream) {
                pa_stream_disconnect(stream);
                pa_stream_unref(stream);
            }
        }
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        pa_threaded_mainloop_unlock(m_mainloop);
        pa_threaded_mainloop_stop(m_mainloop);
        pa_threaded_mainloop_free(m_mainloop);
    }

    bool start(const char* monitor)
    {
        for (int i = 0; i < 500; ++i) {
            pa_threaded_mainloop_lock(m_mainloop);
            const pa_context_state_t state = pa_context_get_state(m_context);
            pa_threaded_mainloop_unlock(m_mainloop);
            if (state == PA_CONTEXT_READY)
                break;
            if (!PA_CONTEXT_IS_GOOD(state))
                return false;
            QTest::qWait(10);
        }
        pa_threaded_mainloop_lock(m_mainloop);
        const pa_sample_spec streamFormat { PA_SAMPLE_FLOAT32NE, 48000, 1 };
        m_stream = pa_stream_new(m_context, "monitor", &streamFormat, nullptr);
        pa_stream_set_read_callback(m_stream, &MonitorRecorder::readable, this);
        pa_buffer_attr buffer;
        buffer.maxlength = uint32_t(-1);
        buffer.fragsize = uint32_t(pa_usec_to_bytes(5000, &streamFormat));
        buffer.tlength = buffer.prebuf = buffer.minreq = uint32_t(-1);
        int result = pa_stream_connect_record(m_stream, monitor, &buffer, PA_STREAM_ADJUST_LATENCY);
        m_silence = pa_stream_new(m_context, "silence", &streamFormat, nullptr);
        pa_stream_set_write_callback(m_silence, &MonitorRecorder::writable, this);
        pa_buffer_attr playback;
        playback.maxlength = playback.prebuf = playback.minreq = playback.fragsize = uint32_t(-1);
        playback.tlength = uint32_t(pa_usec_to_bytes(20000, &streamFormat));
        result |= pa_stream_connect_playback(
            m_silence, nullptr, &playback, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr);
        pa_threaded_mainloop_unlock(m_mainloop);
        return result == 0;
    }

    // From now on, the next loud fragment is noted.
    void arm()
    {
        m_heardAt = SteadyClock::rep(0);
        m_armed = true;
    }
    bool heard() const { return !m_armed; }
    // Fragments recorded so far: the monitor delivers once the sink mixes in short blocks.
    int fragments() const { return m_fragments; }
    SteadyClock::time_point heardAt() const
    {
        return SteadyClock::time_point(SteadyClock::duration(m_heardAt.load()));
    }
    bool quiet() const
    {
        return SteadyClock::now() - SteadyClock::time_point(SteadyClock::duration(m_lastLoud.load()))
            > std::chrono::milliseconds(150);
    }

private:
    static void writable(pa_stream* stream, size_t requested, void*)
    {
        const std::vector<char> zeros(requested, 0);
        pa_stream_write(stream, zeros.data(), requested, nullptr, 0, PA_SEEK_RELATIVE);
    }

    static void readable(pa_stream* stream, size_t, void* self)
    {
        auto* recorder = static_cast<MonitorRecorder*>(self);
        const void* data = nullptr;
        size_t bytes = 0;
        while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
            float peak = 0;
            if (data) {
                const auto* samples = static_cast<const float*>(data);
                for (size_t i = 0; i < bytes / sizeof(float); ++i)
                    peak = std::max(peak, std::abs(samples[i]));
            }
            pa_stream_drop(stream);
            ++recorder->m_fragments;
            if (peak > 0.05f) {
                const auto now = SteadyClock::now().time_since_epoch().count();
                recorder->m_lastLoud = now;
                if (recorder->m_armed) {
                    recorder->m_heardAt = now;
                    recorder->m_armed = false;
                }
            }
        }
    }

    pa_threaded_mainloop* m_mainloop;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    pa_stream* m_silence = nullptr;
    std::atomic<int> m_fragments { 0 };
    std::atomic<bool> m_armed { false };
    std::atomic<SteadyClock::rep> m_heardAt { 0 };
    std::atomic<SteadyClock::rep> m_lastLoud { 0 };
};

// The game's player with the time of each play call noted.
class TimedPlayer : public SoundPlayer
{
public:
    explicit TimedPlayer(SoundPlayer& real)
        : m_real(real)
    {
    }
    void prepare(const QString& path) override { m_real.prepare(path); }
    void warmUp() override { m_real.warmUp(); }
    void play(const QString& path) override
    {
        const SteadyClock::time_point start = SteadyClock::now();
        const double threadStart = threadMs();
        m_real.play(path);
        // The window thread's own time in the call (what it spends), and the wall time beside it,
        // which a busy machine stretches by whatever else it runs meanwhile.
        m_slowest = std::max(m_slowest, threadMs() - threadStart);
        m_slowestWall = std::max(
            m_slowestWall, std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
        ++m_calls;
    }
    double slowestMs() const { return m_slowest; }
    double slowestWallMs() const { return m_slowestWall; }
    int calls() const { return m_calls; }
    void resetSlowest()
    {
        m_slowest = 0;
        m_slowestWall = 0;
        m_calls = 0;
    }

private:
    static double threadMs()
    {
        timespec now {};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
    }

    SoundPlayer& m_real;
    double m_slowest = 0;
    double m_slowestWall = 0;
    int m_calls = 0;
};

// The longest time the window's event loop went without running a 1 ms timer, while it lives.
class StallWatch
{
public:
    StallWatch()
    {
        m_last = SteadyClock::now();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const SteadyClock::time_point now = SteadyClock::now();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start(1);
    }
    double longestMs() const { return std::chrono::duration<double, std::milli>(m_longest).count(); }

private:
    QTimer m_timer;
    SteadyClock::time_point m_last;
    SteadyClock::duration m_longest {};
};

// Runs the event loop until the condition holds or the time is up.
template <typename Condition> bool waitUntil(Condition condition, int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

bool writeTone(const QString& path)
{
    SF_INFO info {};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> samples(size_t(info.samplerate / 5) * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * float(std::sin(double(i / 2) * 2 * M_PI * 440 / info.samplerate));
    sf_writef_float(file, samples.data(), sf_count_t(samples.size() / 2));
    sf_close(file);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    GameApplication app(argc, argv);
    QTemporaryDir runtime;
    // The machine's own kind of sound server, started for the bench alone: PulseAudio, or
    // PipeWire with its PulseAudio server where that is what the machine has.
    std::vector<std::unique_ptr<QProcess>> servers;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("HOME"), runtime.path());
    auto start = [&](const QString& program, const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(program, arguments);
        servers.push_back(std::move(process));
    };
    const QString socket = runtime.path() + QStringLiteral("/pulse/native");
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    const QStringList pipewire { QStandardPaths::findExecutable(QStringLiteral("pipewire")),
        QStandardPaths::findExecutable(QStringLiteral("wireplumber")),
        QStandardPaths::findExecutable(QStringLiteral("pipewire-pulse")) };
    bool pipewireServer = false;
    // LEXIQUESTER_BENCH_SOUND_SERVER=pipewire measures PipeWire where both are installed.
    const bool pipewireWanted
        = qEnvironmentVariable("LEXIQUESTER_BENCH_SOUND_SERVER") == QStringLiteral("pipewire");
    if (!pulseaudio.isEmpty() && !pipewireWanted) {
        start(pulseaudio,
            { QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                QStringLiteral("--load=module-native-protocol-unix"),
                QStringLiteral("--load=module-null-sink sink_name=bench"),
                QStringLiteral("--load=module-always-sink") });
    } else if (!pipewire.contains(QString())) {
        pipewireServer = true;
        // WirePlumber, which links the streams to the sinks, wants a session bus.
        auto bus = std::make_unique<QProcess>();
        bus->setProcessEnvironment(environment);
        bus->start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                QStringLiteral("--print-address=1"),
                QStringLiteral("--address=unix:tmpdir=") + runtime.path() });
        bus->waitForReadyRead(10000);
        environment.insert(
            QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(bus->readLine().trimmed()));
        servers.push_back(std::move(bus));
        start(pipewire.at(0), {});
        waitUntil([&] { return QFileInfo::exists(runtime.path() + QStringLiteral("/pipewire-0")); }, 30000);
        start(pipewire.at(1), {});
        start(pipewire.at(2), {});
    } else {
        std::printf(
            "MISS cue start latency: no sound server to measure against (make deps-test installs one)\n");
        return 1;
    }
    // Whatever ends the bench, the servers end with it.
    const auto stopServers = qScopeGuard([&servers] {
        for (auto it = servers.rbegin(); it != servers.rend(); ++it) {
            (*it)->terminate();
            (*it)->waitForFinished(3000);
        }
    });
    waitUntil([&] { return QFileInfo::exists(socket); }, 30000);
    if (pipewireServer) {
        // PipeWire's server has no null sink of its own: one is loaded, as on the test desktops.
        QProcess pactl;
        pactl.setProcessEnvironment(environment);
        pactl.start(QStringLiteral("pactl"),
            { QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                QStringLiteral("sink_name=bench") });
        pactl.waitForFinished(10000);
        QProcess defaultSink;
        defaultSink.setProcessEnvironment(environment);
        defaultSink.start(
            QStringLiteral("pactl"), { QStringLiteral("set-default-sink"), QStringLiteral("bench") });
        defaultSink.waitForFinished(10000);
    }
    const QByteArray address = "unix:" + QFile::encodeName(socket);
    // The game's alert and cues find the server as every client does.
    qputenv("PULSE_SERVER", address);

    int missed = 0;
    auto report = [&missed](bool met, const char* what, const QString& measured, const char* budget) {
        missed += met ? 0 : 1;
        std::printf("%-4s %s\n       measured: %s\n       budget:   %s\n", met ? "ok" : "MISS", what,
            qPrintable(measured), budget);
    };
    auto milliseconds = [](SteadyClock::duration duration) {
        return std::chrono::duration<double, std::milli>(duration).count();
    };
    {
        MonitorRecorder recorder(address);
        if (!recorder.start("bench.monitor")) {
            std::printf("MISS cue start latency: the bench's sound server did not start\n");
            return 1;
        }
        ProgramFolderFixture folder(QByteArray("кот\n"));
        const QString tone = folder.filePath(QStringLiteral("cue.wav"));
        writeTone(tone);
        FakeDialogs dialogs;
        FakeClock clock;
        FakeRandom random;
        FakeTimers timers;
        // The game's own player, which loads the sound plugin as the program does, timed in
        // each play call: the window's thread's share of a cue.
        LazySoundPlayer lazy(nullptr, { QStringLiteral(LEXIQUESTER_SOUND_PLUGIN) });
        TimedPlayer player(lazy);
        MainWindow window(ProgramPlaces(folder.folder()),
            MainWindowServices { &dialogs, &clock, &random, &player, &timers });
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        InputLine& input = window.inputLine();
        submit(&input, QStringLiteral("!поехали"));
        // The sink mixes in short blocks once the silent stream runs: the monitor then delivers
        // fragment after fragment.
        const int before = recorder.fragments();
        if (!waitUntil([&] { return recorder.fragments() > before + 20; }, 10000)) {
            std::printf("MISS cue start latency: the sink's monitor records nothing\n");
            return 1;
        }
        // As in the game: the window has been on screen for a second before the first answer.
        if (!waitUntil([&lazy] { return lazy.isSettled(); }, 10000) || !lazy.isLoaded()) {
            std::printf(
                "MISS cue start latency: the sound plugin %s was not loaded\n", LEXIQUESTER_SOUND_PLUGIN);
            return 1;
        }
        QElapsedTimer settle;
        settle.start();
        waitUntil([&settle] { return settle.elapsed() > 1000; }, 2000);

        // One answer: Enter, the handler and everything it queued until the loop is idle, then
        // until the cue's first frame reaches the sink.
        struct Answer
        {
            double handled = 0;
            double heard = -1;
        };
        int round = 0;
        auto answer = [&](bool listen) {
            timers.engine(0).fire(); // the question
            clock.advance(500 + round++);
            typeText(&input, QStringLiteral("кот"));
            if (listen) {
                waitUntil([&recorder] { return recorder.quiet(); }, 3000);
                recorder.arm();
            }
            Answer result;
            const SteadyClock::time_point enter = SteadyClock::now();
            pressEnter(&input);
            QCoreApplication::processEvents();
            result.handled = milliseconds(SteadyClock::now() - enter);
            if (listen && waitUntil([&recorder] { return recorder.heard(); }, 2000))
                result.heard = milliseconds(recorder.heardAt() - enter);
            return result;
        };
        auto series = [&](const char* name, int count, bool listen) {
            std::vector<double> handled;
            std::vector<double> heard;
            player.resetSlowest();
            for (int i = 0; i < count; ++i) {
                const Answer one = answer(listen);
                handled.push_back(one.handled);
                if (listen && one.heard < 0) {
                    std::printf("MISS %s: answer %d was never heard\n", name, i + 1);
                    ++missed;
                    return heard;
                }
                heard.push_back(one.heard);
                if (qEnvironmentVariableIsSet("LEXIQUESTER_BENCH_VERBOSE"))
                    std::printf(
                        "%s %d: handled %.2f ms, heard %.1f ms\n", name, i + 1, one.handled, one.heard);
            }
            const double worstHandled = *std::max_element(handled.begin(), handled.end());
            report(worstHandled < 5,
                qPrintable(QStringLiteral("%1: Enter → score line, the loop idle again (%2 answers)")
                               .arg(QString::fromUtf8(name))
                               .arg(count)),
                QStringLiteral("largest %1 ms").arg(worstHandled, 0, 'f', 2), "< 5 ms");
            const double slowest = player.slowestMs();
            report(slowest < 1,
                qPrintable(
                    QStringLiteral("%1: the window's thread in the play call, the largest over %2 cues")
                        .arg(QString::fromUtf8(name))
                        .arg(player.calls())),
                QStringLiteral("%1 ms of the thread's own time (%2 ms on the wall clock)")
                    .arg(slowest, 0, 'f', 3)
                    .arg(player.slowestWallMs(), 0, 'f', 3),
                "< 1 ms");
            return heard;
        };

        // The first cue of this process, the sink idle before it: the default alert of a new player.
        window.sounds().setPath(1, QString());
        window.sounds().setPath(3, QString());
        const Answer first = answer(true);
        report(first.heard >= 0 && first.heard < 50,
            "the first cue of a fresh process: Enter → the alert's first frame",
            QStringLiteral("%1 ms").arg(first.heard, 0, 'f', 1), "< 50 ms");

        // The desktop's alert for every cue (the slots empty), then a chosen file.
        for (const bool chosen : { false, true }) {
            window.sounds().setPath(1, chosen ? tone : QString());
            window.sounds().setPath(3, chosen ? tone : QString());
            const char* name = chosen ? "a chosen sound" : "the desktop's alert";
            std::vector<double> heard = series(name, 16, true);
            if (heard.size() < 16)
                continue;
            std::sort(heard.begin(), heard.end());
            const double median = heard[heard.size() / 2];
            // On PipeWire the recording itself adds up to a processing quantum (21 ms at its default).
            report(median < 50 && heard.back() < 50,
                qPrintable(QStringLiteral("%1: Enter → the cue's first frame at the sink (16 answers)")
                               .arg(QString::fromUtf8(name))),
                QStringLiteral("median %1 ms (%2–%3 ms)")
                    .arg(median, 0, 'f', 1)
                    .arg(heard.front(), 0, 'f', 1)
                    .arg(heard.back(), 0, 'f', 1),
                "every one < 50 ms");
        }

        // The server stopped: the window's longest stall over answers and the cues' deadlines.
        std::vector<qint64> stopped;
        for (const auto& server : servers)
            if (server->program().contains(QStringLiteral("pulse"))
                || server->program().endsWith(QStringLiteral("pipewire")))
                stopped.push_back(server->processId());
        for (const qint64 pid : stopped)
            ::kill(pid_t(pid), SIGSTOP);
        window.sounds().setPath(1, QString());
        window.sounds().setPath(3, QString());
        StallWatch stalls;
        series("the server stopped, the desktop's alert", 16, false);
        window.sounds().setPath(1, tone);
        window.sounds().setPath(3, tone);
        series("the server stopped, a chosen sound", 16, false);
        // Past the last cue's deadline, which drops it with the connection.
        QElapsedTimer past;
        past.start();
        waitUntil([&past] { return past.elapsed() > 2 * PulseOutput::StartDeadlineMs; }, 5000);
        const double stall = stalls.longestMs();
        for (const qint64 pid : stopped)
            ::kill(pid_t(pid), SIGCONT);
        report(stall < 16,
            "the server stopped: the window's longest stall over 32 answers and their cues' deadlines",
            QStringLiteral("%1 ms").arg(stall, 0, 'f', 1), "< 16 ms");
        std::printf("       (sound server: %s)\n", pipewireServer ? "PipeWire" : "PulseAudio");
    }
    return missed;
}
