#include "ui/sound/PulseOutput.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <algorithm>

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

} // namespace

PulseOutput::PulseOutput(QObject* parent, const QByteArray& serverName)
    : QObject(parent)
    , m_serverName(serverName)
    , m_mainloop(pa_threaded_mainloop_new())
{
    pa_threaded_mainloop_set_name(m_mainloop, "lexiquester-sound");
    MainloopLock lock(m_mainloop);
    connectToServer();
    pa_threaded_mainloop_start(m_mainloop);
}

PulseOutput::~PulseOutput()
{
    {
        MainloopLock lock(m_mainloop);
        m_pending.reset();
        endStream();
        dropContext();
    }
    pa_threaded_mainloop_stop(m_mainloop);
    pa_threaded_mainloop_free(m_mainloop);
}

void PulseOutput::connectToServer()
{
    dropContext();
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Lexiquester");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "lexiquester");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "lexiquester");
    m_context
        = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_mainloop), "Lexiquester", properties);
    pa_proplist_free(properties);
    if (!m_context) {
        m_connection = Connection::None;
        return;
    }
    pa_context_set_state_callback(m_context, &PulseOutput::contextStateChanged, this);
    // No server is started for the game: the desktop runs one, or there is none.
    const char* server = m_serverName.isEmpty() ? nullptr : m_serverName.constData();
    m_connection = Connection::Connecting;
    // A failure may be reported at once, through the state callback, or only by the result.
    if (pa_context_connect(m_context, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        m_connection = Connection::None;
}

void PulseOutput::dropContext()
{
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    m_connection = Connection::None;
}

void PulseOutput::play(std::shared_ptr<const Samples> samples)
{
    MainloopLock lock(m_mainloop);
    endStream();
    m_pending = std::move(samples);
    if (!m_pending || m_pending->bytes.isEmpty()) {
        m_pending.reset();
        return;
    }
    switch (m_connection) {
    case Connection::Ready:
        startPending();
        break;
    case Connection::Connecting:
        break; // started when the connection is ready
    case Connection::None:
        connectToServer();
        if (m_connection == Connection::None && m_pending) {
            m_pending.reset();
            Q_EMIT serverUnavailable();
        }
        break;
    }
}

void PulseOutput::stop()
{
    MainloopLock lock(m_mainloop);
    m_pending.reset();
    endStream();
}

bool PulseOutput::isBusy()
{
    MainloopLock lock(m_mainloop);
    return m_pending || m_stream;
}

bool PulseOutput::isConnected()
{
    MainloopLock lock(m_mainloop);
    return m_connection == Connection::Ready;
}

void PulseOutput::startPending()
{
    std::shared_ptr<const Samples> cue = std::move(m_pending);
    m_pending.reset();
    pa_sample_spec streamFormat;
    streamFormat.format = PA_SAMPLE_FLOAT32NE;
    streamFormat.rate = uint32_t(cue->sampleRate);
    streamFormat.channels = uint8_t(cue->channels);
    if (!pa_sample_spec_valid(&streamFormat))
        return;
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
    m_stream = pa_stream_new_with_proplist(m_context, "Lexiquester", &streamFormat, nullptr, properties);
    pa_proplist_free(properties);
    if (!m_stream)
        return;
    m_playing = std::move(cue);
    m_written = 0;
    m_draining = false;
    pa_stream_set_state_callback(m_stream, &PulseOutput::streamStateChanged, this);
    pa_stream_set_write_callback(m_stream, &PulseOutput::streamWritable, this);

    pa_buffer_attr buffer;
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = uint32_t(pa_usec_to_bytes(BufferMilliseconds * PA_USEC_PER_MSEC, &streamFormat));
    buffer.prebuf = uint32_t(-1);
    buffer.minreq = uint32_t(-1);
    buffer.fragsize = uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_UNMUTED);
    if (pa_stream_connect_playback(m_stream, nullptr, &buffer, flags, nullptr, nullptr) < 0)
        endStream();
}

void PulseOutput::writeSome(size_t requested)
{
    if (!m_stream || !m_playing || m_draining)
        return;
    const QByteArray& bytes = m_playing->bytes;
    const qsizetype frameBytes = qsizetype(sizeof(float)) * m_playing->channels;
    qsizetype chunk = std::min<qsizetype>(qsizetype(requested), bytes.size() - m_written);
    chunk -= chunk % frameBytes;
    if (chunk > 0) {
        // The samples stay alive as long as m_playing: the server copies them here.
        if (pa_stream_write(
                m_stream, bytes.constData() + m_written, size_t(chunk), nullptr, 0, PA_SEEK_RELATIVE)
            < 0) {
            endStream();
            return;
        }
        m_written += chunk;
    }
    if (m_written >= bytes.size() - (bytes.size() % frameBytes)) {
        // Everything is written: the stream plays it out, the last frame included, and only then closes.
        m_draining = true;
        m_drain = pa_stream_drain(m_stream, &PulseOutput::streamDrained, this);
        if (!m_drain)
            endStream();
    }
}

void PulseOutput::endStream()
{
    if (m_drain) {
        // A drain still waited for never reports: its stream is gone.
        pa_operation_cancel(m_drain);
        pa_operation_unref(m_drain);
        m_drain = nullptr;
    }
    if (m_stream) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        // A stream still playing is cut off here, with whatever the server had of it.
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    m_playing.reset();
    m_written = 0;
    m_draining = false;
}

void PulseOutput::contextStateChanged(pa_context* context, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    if (context != output->m_context)
        return;
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        output->m_connection = Connection::Ready;
        if (output->m_pending)
            output->startPending();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED: {
        // The context itself is let go at the next connection, not inside its own callback.
        const bool waiting = output->m_pending != nullptr;
        output->m_pending.reset();
        output->endStream();
        output->m_connection = Connection::None;
        if (waiting)
            Q_EMIT output->serverUnavailable();
        break;
    }
    default:
        break;
    }
}

void PulseOutput::streamStateChanged(pa_stream* stream, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    if (stream != output->m_stream)
        return;
    if (pa_stream_get_state(stream) == PA_STREAM_FAILED
        || pa_stream_get_state(stream) == PA_STREAM_TERMINATED)
        output->endStream();
}

void PulseOutput::streamWritable(pa_stream* stream, size_t requested, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    if (stream == output->m_stream)
        output->writeSome(requested);
}

void PulseOutput::streamDrained(pa_stream* stream, int, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    if (stream != output->m_stream)
        return;
    // The library holds the operation until this returns; only our reference goes here.
    pa_operation_unref(output->m_drain);
    output->m_drain = nullptr;
    output->endStream();
    Q_EMIT output->finished();
}
