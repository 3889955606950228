#pragma once

#include "sound/DecodedSound.h"
#include "sound/SoundPlayer.h"

#include <QBuffer>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

class QAudioSink;

// Decodes sound files with libsndfile when a slot's path changes and plays the
// samples through the default audio output. With no audio device it stays silent.
class AudioSinkPlayer : public QObject, public SoundPlayer
{
    Q_OBJECT

public:
    explicit AudioSinkPlayer(QObject* parent = nullptr);
    ~AudioSinkPlayer() override;

    void prepare(const QString& path) override;
    void play(const QString& path) override;

    // Whether the last play started a playback stream (for tests and diagnostics).
    bool isPlaying() const;

private:
    const DecodedSound* decoded(const QString& path);
    void stop();

    QHash<QString, std::shared_ptr<DecodedSound>> m_sounds;
    QPointer<QAudioSink> m_sink;
    std::unique_ptr<QBuffer> m_buffer;
};
