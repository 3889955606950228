#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// A sound file decoded into memory as interleaved float samples, one or two channels.
struct DecodedSound
{
    // What a cue may be: a file outside these bounds is not played but counts as a sound
    // that cannot be found. Telephone speech is sampled at 8 kHz and studio masters at up to
    // 384 kHz; below 1 kHz no sound is a cue, and the rates some files claim (1 Hz, 4 GHz)
    // would make any output misbehave.
    static constexpr int MinSampleRate = 1000;
    static constexpr int MaxSampleRate = 384000;
    // The speaker positions a WAV file can name.
    static constexpr int MaxChannels = 18;
    // A cue is short; anything past ten minutes at 48 kHz is not one and is not kept.
    static constexpr qint64 MaxFrames = 48000LL * 600;

    int sampleRate = 0;
    // 1 or 2: a file of more channels keeps its front left and right ones.
    int channels = 0;
    std::vector<float> samples;

    qsizetype frames() const { return channels == 0 ? 0 : qsizetype(samples.size()) / channels; }
    double seconds() const { return sampleRate == 0 ? 0 : double(frames()) / sampleRate; }

    // Any format libsndfile reads (integer PCM of 8 to 32 bits, float, extensible WAV,
    // Ogg Vorbis, FLAC, ...). Only a regular file is read; nothing for a FIFO, a device,
    // a folder, a file that does not decode or one outside the bounds above.
    static std::optional<DecodedSound> decode(const QString& path);
    // The same from the bytes of a file.
    static std::optional<DecodedSound> decodeBytes(const QByteArray& bytes);

    enum class SampleFormat { UInt8, Int16, Int32, Float32 };
    struct OutputFormat
    {
        int sampleRate = 48000;
        int channels = 2;
        SampleFormat sampleFormat = SampleFormat::Float32;
        int bytesPerSample() const;
    };
    // The samples in the output's format, native byte order: resampled (linear
    // interpolation), channels mapped, clamped to full scale, NaN as silence.
    QByteArray render(const OutputFormat& format) const;
};
