#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct SF_INFO;
using SNDFILE = struct sf_private_tag;

// A sound file read block by block, as it plays: interleaved float samples in one or two
// channels at the file's own rate. However long the file, only a block of it is in memory.
// What no cue can be is refused when it is opened: anything but a regular file (a FIFO would
// wait for a writer for ever, a device never ends), a file libsndfile cannot read, a rate,
// channel count or length outside the bounds below, a file with no frame to play.
class SoundSource
{
public:
    // Telephone speech is sampled at 8 kHz and studio masters at up to 384 kHz; below 1 kHz no
    // sound is a cue, and the rates some files claim (1 Hz, 4 GHz) would make any output misbehave.
    static constexpr int MinSampleRate = 1000;
    static constexpr int MaxSampleRate = 384000;
    // The speaker positions a WAV file can name.
    static constexpr int MaxChannels = 18;
    // A cue is short; anything past ten minutes, or as many frames as ten minutes at 48 kHz, is
    // not one.
    static constexpr qint64 MaxSeconds = 600;
    static constexpr qint64 MaxFrames = 48000LL * MaxSeconds;

    static std::unique_ptr<SoundSource> openFile(const QString& path);
    static std::unique_ptr<SoundSource> openBytes(const QByteArray& bytes);

    ~SoundSource();
    SoundSource(const SoundSource&) = delete;
    SoundSource& operator=(const SoundSource&) = delete;

    int sampleRate() const { return m_sampleRate; }
    // 1 or 2: a file of more channels gives its front left and right ones.
    int channels() const { return m_channels; }
    // The length the file's header gives, which a damaged file may not reach.
    qint64 frames() const { return m_frames; }

    // The next frames, up to maxFrames, into out (channels() floats a frame), clamped to full
    // scale, NaN as silence; 0 at the end.
    qsizetype read(float* out, qsizetype maxFrames);

private:
    struct ByteSource;
    SoundSource() = default;
    static std::unique_ptr<SoundSource> start(
        SNDFILE* file, const SF_INFO& info, std::unique_ptr<ByteSource> bytes);
    qsizetype decodeBlock();

    std::unique_ptr<ByteSource> m_bytes;
    SNDFILE* m_file = nullptr;
    int m_sampleRate = 0;
    int m_channels = 0;
    int m_fileChannels = 0;
    qint64 m_frames = 0;
    qint64 m_framesRead = 0;
    // One block of the file in its own channels, and what of it is still to be handed out.
    std::vector<float> m_block;
    qsizetype m_blockFrames = 0;
    qsizetype m_blockPosition = 0;
};
