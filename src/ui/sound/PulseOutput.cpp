#include "ui/sound/PulseOutput.h"

#include "ui/sound/SoundSource.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Holds the client library's lock for a scope: its callbacks run on its own thread with it held.
class MainloopLock
{
public:
    explicit MainloopLock(pa_threaded_mainloop* mainloop)
        : m_mainloop(mainloop)
    {
        pa_threaded_mainloop_lock(m_mainloop);
    }
    ~MainloopLock() { pa_threaded_mainloop_unlock(m_mainloop); }
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* m_mainloop;
};

// The server's buffer for a cue: a tenth of a second ahead, so that a busy machine does not
// starve it, yet a cue starts at once.
constexpr int BufferMilliseconds = 100;

PulseOutput::Choice playAsFile(const QString& path)
{
    PulseOutput::Choice choice;
    choice.source = SoundSource::openFile(path);
    choice.outcome = choice.source ? PulseOutput::Outcome::Cue : PulseOutput::Outcome::Unavailable;
    return choice;
}

} // namespace

// Everything the output's thread works on. It lives on the heap apart from the PulseOutput, so
// that a thread which cannot be stopped at the end keeps valid memory while the process ends.
struct PulseOutput::Engine
{
    enum class Connection { None, Connecting, Ready };

    // What the window's side asks for, taken up by the thread when it wakes.
    struct Mail
    {
        bool connect = false;
        bool play = false;
        bool stop = false;
        bool quit = false;
        QString path;
    };

    QByteArray serverName;
    Chooser chooser;

    pa_threaded_mainloop* mainloop = nullptr;
    pa_mainloop_api* api = nullptr;
    int wakeFd = -1;
    int deadlineFd = -1;
    pa_io_event* wakeEvent = nullptr;
    pa_io_event* deadlineEvent = nullptr;

    std::mutex mailMutex;
    Mail mail;

    // Set once the thread has let go of the server at the end; the destructor waits for it.
    std::mutex releaseMutex;
    std::condition_variable releaseCondition;
    bool released = false;

    // Reports go to the PulseOutput while it exists.
    std::mutex reportMutex;
    PulseOutput* owner = nullptr;

    // From here on: the thread's own, under the client library's lock.
    pa_context* context = nullptr;
    Connection connection = Connection::None;
    std::unique_ptr<SoundSource> pending;
    Outcome pendingOutcome = Outcome::Cue;
    std::unique_ptr<SoundSource> playing;
    Outcome playingOutcome = Outcome::Cue;
    pa_stream* stream = nullptr;
    bool streamStarted = false;
    bool draining = false;
    pa_operation* drain = nullptr;
    // Streams ended before the server had made them: let go of once it has.
    std::vector<pa_stream*> abandoned;

    void post(const std::function<void(Mail&)>& change);
    void wake();
    void takeMail();
    void playPath(const QString& path);
    void connectToServer();
    void dropContext();
    void startPending();
    void endStream();
    void writeSome(size_t requested);
    void armDeadline(bool armed);
    void deadlinePassed();
    void report(Outcome outcome);
    void reportFinished();

    static void woken(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self);
    static void deadlineFired(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self);
    static void contextStateChanged(pa_context* context, void* self);
    static void streamStateChanged(pa_stream* stream, void* self);
    static void abandonedStateChanged(pa_stream* stream, void* self);
    static void streamWritable(pa_stream* stream, size_t requested, void* self);
    static void streamDrained(pa_stream* stream, int success, void* self);
};

PulseOutput::PulseOutput(QObject* parent, const QByteArray& serverName, Chooser chooser)
    : QObject(parent)
    , m_engine(new Engine)
{
    Engine& engine = *m_engine;
    engine.serverName = serverName;
    engine.chooser = chooser ? std::move(chooser) : Chooser(&playAsFile);
    engine.owner = this;
    engine.mainloop = pa_threaded_mainloop_new();
    pa_threaded_mainloop_set_name(engine.mainloop, "lexiquester-sound");
    engine.api = pa_threaded_mainloop_get_api(engine.mainloop);
    engine.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    engine.deadlineFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (engine.wakeFd >= 0)
        engine.wakeEvent
            = engine.api->io_new(engine.api, engine.wakeFd, PA_IO_EVENT_INPUT, &Engine::woken, &engine);
    if (engine.deadlineFd >= 0)
        engine.deadlineEvent = engine.api->io_new(
            engine.api, engine.deadlineFd, PA_IO_EVENT_INPUT, &Engine::deadlineFired, &engine);
    // Even the client library's configuration is read on its thread: the connection is asked for
    // here and made there.
    engine.mail.connect = true;
    pa_threaded_mainloop_start(engine.mainloop);
    engine.wake();
}

PulseOutput::~PulseOutput()
{
    Engine* engine = m_engine;
    {
        std::lock_guard<std::mutex> guard(engine->reportMutex);
        engine->owner = nullptr;
    }
    engine->post([](Engine::Mail& mail) { mail.quit = true; });
    bool released;
    {
        std::unique_lock<std::mutex> guard(engine->releaseMutex);
        released = engine->releaseCondition.wait_for(
            guard, std::chrono::milliseconds(ShutdownWaitMs), [engine] { return engine->released; });
    }
    if (!released) {
        // The thread is stuck where nothing can reach it: it is left to the end of the process,
        // with its memory.
        return;
    }
    pa_threaded_mainloop_stop(engine->mainloop);
    if (engine->wakeEvent)
        engine->api->io_free(engine->wakeEvent);
    if (engine->deadlineEvent)
        engine->api->io_free(engine->deadlineEvent);
    pa_threaded_mainloop_free(engine->mainloop);
    if (engine->wakeFd >= 0)
        ::close(engine->wakeFd);
    if (engine->deadlineFd >= 0)
        ::close(engine->deadlineFd);
    delete engine;
}

void PulseOutput::play(const QString& path)
{
    if (m_engine->wakeFd < 0) {
        // No way to wake the output's thread: nothing can play.
        m_engine->report(Outcome::Unavailable);
        return;
    }
    m_engine->post([&path](Engine::Mail& mail) {
        mail.stop = false;
        mail.play = true;
        mail.path = path;
    });
}

void PulseOutput::stop()
{
    m_engine->post([](Engine::Mail& mail) {
        mail.play = false;
        mail.path.clear();
        mail.stop = true;
    });
}

bool PulseOutput::isBusy()
{
    {
        std::lock_guard<std::mutex> guard(m_engine->mailMutex);
        if (m_engine->mail.play)
            return true;
    }
    MainloopLock lock(m_engine->mainloop);
    return m_engine->pending || m_engine->stream;
}

bool PulseOutput::isConnected()
{
    MainloopLock lock(m_engine->mainloop);
    return m_engine->connection == Engine::Connection::Ready;
}

void PulseOutput::Engine::post(const std::function<void(Mail&)>& change)
{
    {
        std::lock_guard<std::mutex> guard(mailMutex);
        change(mail);
    }
    wake();
}

void PulseOutput::Engine::wake()
{
    const uint64_t one = 1;
    // The counter only saturates after 2^64 − 2 wakes that were never taken: nothing is lost.
    [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
}

void PulseOutput::Engine::woken(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self)
{
    uint64_t count;
    [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof count);
    static_cast<Engine*>(self)->takeMail();
}

void PulseOutput::Engine::takeMail()
{
    Mail taken;
    {
        std::lock_guard<std::mutex> guard(mailMutex);
        taken = std::move(mail);
        mail = Mail();
    }
    if (taken.quit) {
        pending.reset();
        armDeadline(false);
        endStream();
        dropContext();
        {
            std::lock_guard<std::mutex> guard(releaseMutex);
            released = true;
        }
        releaseCondition.notify_all();
        return;
    }
    if (taken.stop) {
        pending.reset();
        armDeadline(false);
        endStream();
    }
    if (taken.play)
        playPath(taken.path);
    if (taken.connect && connection == Connection::None)
        connectToServer();
}

void PulseOutput::Engine::playPath(const QString& path)
{
    endStream();
    pending.reset();
    armDeadline(false);
    Choice choice = chooser(path);
    if (!choice.source) {
        report(choice.outcome);
        return;
    }
    pending = std::move(choice.source);
    pendingOutcome = choice.outcome;
    armDeadline(true);
    switch (connection) {
    case Connection::Ready:
        startPending();
        break;
    case Connection::Connecting:
        break; // started when the connection is ready
    case Connection::None:
        connectToServer();
        // A failure reported through the state callback has said so already.
        if (connection == Connection::None && pending) {
            pending.reset();
            armDeadline(false);
            report(Outcome::Unavailable);
        }
        break;
    }
}

void PulseOutput::Engine::connectToServer()
{
    dropContext();
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Lexiquester");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "lexiquester");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "lexiquester");
    context = pa_context_new_with_proplist(api, "Lexiquester", properties);
    pa_proplist_free(properties);
    if (!context) {
        connection = Connection::None;
        return;
    }
    pa_context_set_state_callback(context, &Engine::contextStateChanged, this);
    // No server is started for the game: the desktop runs one, or there is none.
    const char* server = serverName.isEmpty() ? nullptr : serverName.constData();
    connection = Connection::Connecting;
    // A failure may be reported at once, through the state callback, or only by the result.
    if (pa_context_connect(context, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        connection = Connection::None;
}

void PulseOutput::Engine::dropContext()
{
    for (pa_stream* old : abandoned) {
        pa_stream_set_state_callback(old, nullptr, nullptr);
        pa_stream_unref(old);
    }
    abandoned.clear();
    if (context) {
        pa_context_set_state_callback(context, nullptr, nullptr);
        // Closes the socket at once, whether or not the server answers.
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
    connection = Connection::None;
}

void PulseOutput::Engine::startPending()
{
    std::unique_ptr<SoundSource> cue = std::move(pending);
    pa_sample_spec streamFormat;
    streamFormat.format = PA_SAMPLE_FLOAT32NE;
    streamFormat.rate = uint32_t(cue->sampleRate());
    streamFormat.channels = uint8_t(cue->channels());
    if (!pa_sample_spec_valid(&streamFormat)) {
        armDeadline(false);
        report(Outcome::Unavailable);
        return;
    }
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
    stream = pa_stream_new_with_proplist(context, "Lexiquester", &streamFormat, nullptr, properties);
    pa_proplist_free(properties);
    if (!stream) {
        armDeadline(false);
        report(Outcome::Unavailable);
        return;
    }
    playing = std::move(cue);
    playingOutcome = pendingOutcome;
    streamStarted = false;
    draining = false;
    pa_stream_set_state_callback(stream, &Engine::streamStateChanged, this);
    pa_stream_set_write_callback(stream, &Engine::streamWritable, this);

    pa_buffer_attr buffer;
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = uint32_t(pa_usec_to_bytes(BufferMilliseconds * PA_USEC_PER_MSEC, &streamFormat));
    buffer.prebuf = uint32_t(-1);
    buffer.minreq = uint32_t(-1);
    buffer.fragsize = uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_UNMUTED);
    if (pa_stream_connect_playback(stream, nullptr, &buffer, flags, nullptr, nullptr) < 0) {
        endStream();
        armDeadline(false);
        report(Outcome::Unavailable);
    }
}

void PulseOutput::Engine::writeSome(size_t requested)
{
    if (!stream || !playing || draining)
        return;
    const size_t frameBytes = sizeof(float) * size_t(playing->channels());
    while (requested >= frameBytes) {
        // The samples are decoded straight into the server's own buffer.
        void* data = nullptr;
        size_t bytes = requested;
        if (pa_stream_begin_write(stream, &data, &bytes) < 0 || !data || bytes < frameBytes) {
            endStream();
            return;
        }
        const qsizetype wanted = qsizetype(bytes / frameBytes);
        const qsizetype frames = playing->read(static_cast<float*>(data), wanted);
        if (frames > 0
            && pa_stream_write(stream, data, size_t(frames) * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            endStream();
            return;
        }
        if (frames == 0)
            pa_stream_cancel_write(stream);
        if (frames < wanted) {
            // Everything is written: the stream plays it out, the last frame included, and only then closes.
            draining = true;
            drain = pa_stream_drain(stream, &Engine::streamDrained, this);
            if (!drain)
                endStream();
            return;
        }
        requested -= size_t(frames) * frameBytes;
    }
}

void PulseOutput::Engine::endStream()
{
    if (drain) {
        // A drain still waited for never reports: its stream is gone.
        pa_operation_cancel(drain);
        pa_operation_unref(drain);
        drain = nullptr;
    }
    if (stream) {
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        if (pa_stream_get_state(stream) == PA_STREAM_CREATING) {
            // The server has not made it yet: it is ended once it has, or with the connection.
            pa_stream_set_state_callback(stream, &Engine::abandonedStateChanged, this);
            abandoned.push_back(stream);
        } else {
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            // A stream still playing is cut off here, with whatever the server had of it.
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        stream = nullptr;
    }
    playing.reset();
    streamStarted = false;
    draining = false;
}

void PulseOutput::Engine::armDeadline(bool armed)
{
    if (deadlineFd < 0)
        return;
    itimerspec when {};
    if (armed) {
        when.it_value.tv_sec = StartDeadlineMs / 1000;
        when.it_value.tv_nsec = long(StartDeadlineMs % 1000) * 1000000L;
    }
    ::timerfd_settime(deadlineFd, 0, &when, nullptr);
}

void PulseOutput::Engine::deadlineFired(
    pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self)
{
    uint64_t expirations;
    if (::read(fd, &expirations, sizeof expirations) == sizeof expirations)
        static_cast<Engine*>(self)->deadlinePassed();
}

void PulseOutput::Engine::deadlinePassed()
{
    if (!pending && !(stream && !streamStarted))
        return;
    // The server took too long: it may be stopped. The cue is not played late, and neither is
    // anything else sent to it: the connection goes too.
    pending.reset();
    endStream();
    dropContext();
    report(Outcome::Dropped);
    // Connected again at once: a server that wakes up answers the next cue without delay.
    connectToServer();
}

void PulseOutput::Engine::report(Outcome outcome)
{
    // Emitted on the owner's thread: no slot ever runs here, under the client library's lock.
    std::lock_guard<std::mutex> guard(reportMutex);
    if (owner) {
        PulseOutput* target = owner;
        QMetaObject::invokeMethod(
            target, [target, outcome] { Q_EMIT target->sounded(outcome); }, Qt::QueuedConnection);
    }
}

void PulseOutput::Engine::reportFinished()
{
    std::lock_guard<std::mutex> guard(reportMutex);
    if (owner) {
        PulseOutput* target = owner;
        QMetaObject::invokeMethod(
            target, [target] { Q_EMIT target->finished(); }, Qt::QueuedConnection);
    }
}

void PulseOutput::Engine::contextStateChanged(pa_context* context, void* self)
{
    auto* engine = static_cast<Engine*>(self);
    if (context != engine->context)
        return;
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        engine->connection = Connection::Ready;
        if (engine->pending)
            engine->startPending();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED: {
        // The context itself is let go at the next connection, not inside its own callback.
        const bool waiting = engine->pending != nullptr || (engine->stream && !engine->streamStarted);
        engine->pending.reset();
        engine->armDeadline(false);
        engine->endStream();
        engine->connection = Connection::None;
        if (waiting)
            engine->report(Outcome::Unavailable);
        break;
    }
    default:
        break;
    }
}

void PulseOutput::Engine::streamStateChanged(pa_stream* stream, void* self)
{
    auto* engine = static_cast<Engine*>(self);
    if (stream != engine->stream)
        return;
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        engine->streamStarted = true;
        engine->armDeadline(false);
        engine->report(engine->playingOutcome);
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED: {
        const bool started = engine->streamStarted;
        engine->endStream();
        if (!started) {
            engine->armDeadline(false);
            engine->report(Outcome::Unavailable);
        }
        break;
    }
    default:
        break;
    }
}

void PulseOutput::Engine::abandonedStateChanged(pa_stream* stream, void* self)
{
    auto* engine = static_cast<Engine*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) {
        pa_stream_disconnect(stream);
        return;
    }
    if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED)
        return;
    const auto it = std::find(engine->abandoned.begin(), engine->abandoned.end(), stream);
    if (it == engine->abandoned.end())
        return;
    engine->abandoned.erase(it);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_unref(stream);
}

void PulseOutput::Engine::streamWritable(pa_stream* stream, size_t requested, void* self)
{
    auto* engine = static_cast<Engine*>(self);
    if (stream == engine->stream)
        engine->writeSome(requested);
}

void PulseOutput::Engine::streamDrained(pa_stream* stream, int, void* self)
{
    auto* engine = static_cast<Engine*>(self);
    if (stream != engine->stream)
        return;
    // The library holds the operation until this returns; only our reference goes here.
    pa_operation_unref(engine->drain);
    engine->drain = nullptr;
    engine->endStream();
    engine->reportFinished();
}
