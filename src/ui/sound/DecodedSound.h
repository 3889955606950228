#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// A sound file decoded into memory as interleaved float samples.
struct DecodedSound
{
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;

    qsizetype frames() const { return channels == 0 ? 0 : qsizetype(samples.size()) / channels; }

    // Any format libsndfile reads (integer PCM of 8 to 32 bits, float, extensible WAV, ...).
    static std::optional<DecodedSound> decode(const QString& path);
    // The samples in the given output format: resampled, channels mapped, converted.
    QByteArray render(const QAudioFormat& format) const;
};
