/*
 * Turns a path into sound in stages: the file is decoded, its samples are rendered into a format
 * for the output device, and a sink streams them from a buffer. Both results are cached by path,
 * and preparing a path drops its entries so that the file is decoded again. One sink exists at a
 * time, so a new sound cuts off the one before.
 */
#include "ui/sound/AudioSinkPlayer.h"

#include "ui/sound/SystemAlert.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

AudioSinkPlayer::AudioSinkPlayer(QObject* parent)
    : QObject(parent)
{
}

AudioSinkPlayer::~AudioSinkPlayer()
{
    stop();
}

void AudioSinkPlayer::prepare(const QString& path)
{
    // A file chosen again may have changed since: it is read afresh.
    m_sounds.remove(path);
    m_rendered.remove(path);
    decoded(path);
}

const DecodedSound* AudioSinkPlayer::decoded(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    auto it = m_sounds.find(path);
    if (it == m_sounds.end()) {
        auto sound = DecodedSound::decode(path);
        // Only the latest few paths are kept: three slots, and the one just chosen.
        if (m_sounds.size() > 8) {
            // The map grows to nine entries; the next new path empties both caches, and pointers
            // returned earlier die with them.
            m_sounds.clear();
            m_rendered.clear();
        }
        // A failed decode is stored as null, so a bad path is not tried again while its entry
        // stays.
        it = m_sounds.insert(path, sound ? std::make_shared<DecodedSound>(std::move(*sound)) : nullptr);
    }
    return it.value().get();
}

void AudioSinkPlayer::stop()
{
    // The sink goes before the buffer, because it reads from it.
    if (m_sink) {
        m_sink->stop();
        delete m_sink;
    }
    m_buffer.reset();
}

QString AudioSinkPlayer::fileToPlay(const QString& path)
{
    if (decoded(path))
        return path;
    // A path that plays nothing (none, a missing or unreadable file) sounds the system's default sound.
    if (!m_alertLookedUp) {
        m_alertLookedUp = true;
        m_alertFile = SystemAlert::themeFile();
    }
    return decoded(m_alertFile) ? m_alertFile : QString();
}

void AudioSinkPlayer::play(const QString& path)
{
    const QString file = fileToPlay(path);
    const DecodedSound* sound = decoded(file);
    stop();
    if (!sound) {
        // No sound theme either: the window system's bell.
        QApplication::beep();
        return;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;

    QAudioFormat format;
    format.setSampleRate(sound->sampleRate);
    format.setChannelCount(std::min(sound->channels, 2));
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format)) {
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            format = device.preferredFormat();
    }
    Rendered& rendered = m_rendered[file];
    // Rendered anew when the format differs from last time, as after a change of default device.
    if (rendered.bytes.isEmpty() || !(rendered.format == format)) {
        rendered.format = format;
        rendered.bytes = sound->render(format);
    }
    m_buffer = std::make_unique<QBuffer>();
    m_buffer->setData(rendered.bytes);
    m_buffer->open(QIODevice::ReadOnly);
    m_sink = new QAudioSink(device, format, this);
    connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        // The sink turns idle when the buffer has no more to give; stopping it ends the stream.
        if (state == QAudio::IdleState && m_sink)
            m_sink->stop();
    });
    m_sink->start(m_buffer.get());
}
