#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "ui/sound/SoundSource.h"

// The desktop's sound server (PulseAudio, or PipeWire's PulseAudio server), reached with its
// own client library on a thread of its own. Everything that can wait, on the server or on a
// file, happens there: play() and stop() only leave a note for that thread and return, on
// any thread, whatever the server does.
//
// One cue plays at a time, as a stream of its own, read from its file block by block as the
// server asks for samples, and drained, so the last frame is heard too, before the stream
// closes. A new cue, or stop(), ends the one still playing at once; cues asked for faster than
// the thread takes them up count only as the latest.
//
// A cue that the server has not taken up within StartDeadlineMs is dropped, and the
// connection with it (a stopped server would otherwise play it, and every one after it, when
// it wakes up): the next cue connects again. The connection is made when the output is
// created, so the first cue finds it ready.
class PulseOutput : public QObject
{
    Q_OBJECT

public:
    // What a cue sounded as, reported from the output's thread.
    enum class Outcome {
        // The cue's own file, or the alert that stands in for it, reached the server.
        Cue,
        Alert,
        // The desktop keeps event sounds off, or the theme disables the alert: nothing to hear.
        Silence,
        // No server answers, or nothing could be found to play: the caller rings the bell.
        Unavailable,
        // The server did not take the cue up in time: it is not played.
        Dropped,
    };
    Q_ENUM(Outcome)

    // What a path is to be played as, decided on the output's thread: a source to play
    // (outcome Cue or Alert), or an outcome without one (Silence, Unavailable).
    struct Choice
    {
        std::unique_ptr<SoundSource> source;
        Outcome outcome = Outcome::Unavailable;
    };
    using Chooser = std::function<Choice(const QString& path)>;

    static constexpr int StartDeadlineMs = 500;
    // How long the destructor waits for the output's thread to let go of the server; a thread
    // stuck longer (in a file on a server that hangs, say) is left behind, since the process ends.
    static constexpr int ShutdownWaitMs = 300;

    // serverName: where to connect; empty for the desktop's own server. chooser: runs on the
    // output's thread; by default every path is a file, played as it is.
    explicit PulseOutput(QObject* parent = nullptr, const QByteArray& serverName = {}, Chooser chooser = {});
    ~PulseOutput() override;

    void play(const QString& path);
    void stop();

    // Whether a cue is playing or waiting to start, and whether the server has answered (for
    // tests and measurements; these wait for the output's thread).
    bool isBusy();
    bool isConnected();

Q_SIGNALS:
    // Emitted on the output's own (the window's) thread, a moment after the sound thread knew.
    void sounded(PulseOutput::Outcome outcome);
    // The last frame of a cue has been played (for tests and measurements).
    void finished();

private:
    struct Engine;
    Engine* m_engine;
};
