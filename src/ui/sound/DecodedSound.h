#pragma once

#include "ui/sound/SoundSource.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// A sound file decoded whole into memory as interleaved float samples, one or two channels:
// what a cue holds, for the checks and conversions that need all of it at once. The player
// itself streams a cue (SoundSource) and never holds it whole.
struct DecodedSound
{
    // What a cue may be: the bounds of a sound file that plays (SoundSource).
    static constexpr int MinSampleRate = SoundSource::MinSampleRate;
    static constexpr int MaxSampleRate = SoundSource::MaxSampleRate;
    static constexpr int MaxChannels = SoundSource::MaxChannels;
    static constexpr qint64 MaxSeconds = SoundSource::MaxSeconds;
    static constexpr qint64 MaxFrames = SoundSource::MaxFrames;

    int sampleRate = 0;
    // 1 or 2: a file of more channels keeps its front left and right ones.
    int channels = 0;
    std::vector<float> samples;

    qsizetype frames() const { return channels == 0 ? 0 : qsizetype(samples.size()) / channels; }
    double seconds() const { return sampleRate == 0 ? 0 : double(frames()) / sampleRate; }

    // Any format libsndfile reads (integer PCM of 8 to 32 bits, float, extensible WAV,
    // Ogg Vorbis, FLAC, ...); nothing for what SoundSource refuses.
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
