#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>

struct pa_context;
struct pa_operation;
struct pa_stream;
struct pa_threaded_mainloop;

// The desktop's sound server (PulseAudio, or PipeWire's PulseAudio server), reached with
// its own client library. One cue plays at a time, as a stream of its own: its samples are
// written as the server asks for them and the stream is drained, so the last frame is
// heard too, before the stream closes. A new cue, or stop(), ends the one still playing
// at once.
//
// The connection runs on the client library's own thread and is made when the output is
// created; a cue played before it is ready starts as soon as it is. A cue that finds no
// server answering (none runs, or it went away) is reported by serverUnavailable(),
// delivered on the output's own thread. After a lost connection the next cue connects again.
class PulseOutput : public QObject
{
    Q_OBJECT

public:
    struct Samples
    {
        int sampleRate = 0;
        int channels = 0;
        // Interleaved 32-bit float samples, native byte order.
        QByteArray bytes;
    };

    // serverName: where to connect; empty for the desktop's own server.
    explicit PulseOutput(QObject* parent = nullptr, const QByteArray& serverName = {});
    ~PulseOutput() override;

    void play(std::shared_ptr<const Samples> samples);
    void stop();

    // Whether a cue is playing or waiting for the connection, and whether the server has
    // answered (for tests and measurements).
    bool isBusy();
    bool isConnected();

Q_SIGNALS:
    void serverUnavailable();
    // The last frame of a cue has been played (for tests and measurements).
    void finished();

private:
    enum class Connection { None, Connecting, Ready };

    void connectToServer();
    void dropContext();
    void startPending();
    void endStream();
    void writeSome(size_t requested);

    static void contextStateChanged(pa_context* context, void* self);
    static void streamStateChanged(pa_stream* stream, void* self);
    static void streamWritable(pa_stream* stream, size_t requested, void* self);
    static void streamDrained(pa_stream* stream, int success, void* self);

    QByteArray m_serverName;
    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    Connection m_connection = Connection::None;

    // The cue waiting for the connection, and the one playing with how much of it is written.
    std::shared_ptr<const Samples> m_pending;
    std::shared_ptr<const Samples> m_playing;
    pa_stream* m_stream = nullptr;
    qsizetype m_written = 0;
    bool m_draining = false;
    pa_operation* m_drain = nullptr;
};
