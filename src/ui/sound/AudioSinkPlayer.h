#pragma once

#include "core/sound/SoundPlayer.h"
#include "ui/sound/DecodedSound.h"

#include <QBuffer>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

class QAudioSink;

// Decodes sound files with libsndfile when a slot's path changes and plays the
// samples through the default audio output. A path that plays nothing plays the
// desktop's alert sound the same way, and only without one the window system's bell.
// With no audio device it stays silent.
class AudioSinkPlayer : public QObject, public SoundPlayer
{
    Q_OBJECT

public:
    explicit AudioSinkPlayer(QObject* parent = nullptr);
    ~AudioSinkPlayer() override;

    void prepare(const QString& path) override;
    void play(const QString& path) override;

    // The file that play(path) plays: the path itself when it decodes, else the
    // sound theme's alert; empty when neither decodes (the bell rings then).
    QString fileToPlay(const QString& path);

private:
    const DecodedSound* decoded(const QString& path);
    void stop();

    struct Rendered
    {
        QAudioFormat format;
        QByteArray bytes;
    };

    QHash<QString, std::shared_ptr<DecodedSound>> m_sounds;
    // Each cue's samples in the output's format, made at its first play and reused after.
    QHash<QString, Rendered> m_rendered;
    QPointer<QAudioSink> m_sink;
    std::unique_ptr<QBuffer> m_buffer;
    QString m_alertFile;
    bool m_alertLookedUp = false;
};
