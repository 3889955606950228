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
#include "ui/sound/ServerSoundPlayer.h"
#include "ui/window/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <pulse/pulseaudio.h>

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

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
    QApplication app(argc, argv);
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
        ServerSoundPlayer player;
        MainWindow window(ProgramPlaces(folder.folder()),
            MainWindowServices { &dialogs, &clock, &random, &player, &timers });
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        // The correct-word cue, and the same file for the record it sets now and then.
        window.sounds().setPath(1, tone);
        window.sounds().setPath(3, tone);
        InputLine& input = window.inputLine();
        submit(&input, QStringLiteral("!поехали"));
        // As in the game, the server answered long before the first answer: the player connects
        // when the program loads it, at the first slot with a sound.
        // The sink mixes in short blocks once the silent stream runs: the monitor then delivers
        // fragment after fragment.
        const int before = recorder.fragments();
        if (!waitUntil([&] { return recorder.fragments() > before + 20; }, 10000)) {
            std::printf("MISS cue start latency: the sink's monitor records nothing\n");
            return 1;
        }
        if (!waitUntil([&player] { return player.output().isConnected(); }, 5000)) {
            std::printf("MISS cue start latency: the player did not reach the bench's sound server\n");
            return 1;
        }

        std::vector<double> latencies;
        for (int round = 0; round < 25; ++round) {
            timers.engine(0).fire(); // the question
            clock.advance(500 + round);
            typeText(&input, QStringLiteral("кот"));
            waitUntil([&recorder] { return recorder.quiet(); }, 3000);
            recorder.arm();
            const SteadyClock::time_point enter = SteadyClock::now();
            pressEnter(&input);
            if (qEnvironmentVariableIsSet("LEXIQUESTER_BENCH_VERBOSE"))
                std::printf("handler %.1f ms\n",
                    std::chrono::duration<double, std::milli>(SteadyClock::now() - enter).count());
            if (!waitUntil([&recorder] { return recorder.heard(); }, 2000)) {
                std::printf("MISS cue start latency: answer %d was never heard\n", round + 1);
                ++missed;
                break;
            }
            latencies.push_back(
                std::chrono::duration<double, std::milli>(recorder.heardAt() - enter).count());
            if (qEnvironmentVariableIsSet("LEXIQUESTER_BENCH_VERBOSE"))
                std::printf("answer %d: %.1f ms\n", round + 1, latencies.back());
        }
        if (!latencies.empty()) {
            std::sort(latencies.begin(), latencies.end());
            const double median = latencies[latencies.size() / 2];
            // The median of the answers, the first one included; the worst is shown beside it. On
            // PipeWire the recording itself adds up to a processing quantum (21 ms at its default).
            const bool met = median < 50;
            missed += met ? 0 : 1;
            std::printf("%-4s Enter of a correct answer → the cue's first frame at the sink (%zu answers)\n"
                        "       measured: median %.1f ms (%.1f–%.1f ms)\n       budget:   median < 50 ms\n",
                met ? "ok" : "MISS", latencies.size(), median, latencies.front(), latencies.back());
        }
    }
    return missed;
}
