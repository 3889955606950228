/*
 * Reads a sound source to its end into interleaved floats, and converts such samples to an
 * output's bytes. The two decode methods differ only in how they open the source and share one
 * reading loop. Rendering walks the output frames, maps each back to a position in the input,
 * interpolates, clamps, and then writes the sample in the wanted format.
 */
#include "ui/sound/DecodedSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Reads a source to its end.
std::optional<DecodedSound> readWhole(std::unique_ptr<SoundSource> source)
{
    if (!source)
        return std::nullopt;
    DecodedSound sound;
    sound.sampleRate = source->sampleRate();
    sound.channels = source->channels();
    // What the header claims is reserved only up to a few seconds: a file may claim more than it holds.
    constexpr qint64 ReservedFrames = 48000 * 10;
    sound.samples.reserve(size_t(std::min(source->frames(), ReservedFrames)) * size_t(sound.channels));
    constexpr qsizetype BlockFrames = 4096;
    std::vector<float> block(size_t(BlockFrames) * size_t(sound.channels));
    // A read counts frames, not floats: 4096 stereo frames fill 8192 floats of the block. Only the
    // filled part is appended, so a short read adds no stale samples, and a read of 0 ends the
    // loop.
    while (const qsizetype read = source->read(block.data(), BlockFrames))
        sound.samples.insert(sound.samples.end(), block.begin(), block.begin() + read * sound.channels);
    return sound;
}

} // namespace

std::optional<DecodedSound> DecodedSound::decode(const QString& path)
{
    return readWhole(SoundSource::openFile(path));
}

std::optional<DecodedSound> DecodedSound::decodeBytes(const QByteArray& bytes)
{
    return readWhole(SoundSource::openBytes(bytes));
}

int DecodedSound::OutputFormat::bytesPerSample() const
{
    switch (sampleFormat) {
    case SampleFormat::UInt8:
        return 1;
    case SampleFormat::Int16:
        return 2;
    case SampleFormat::Int32:
    case SampleFormat::Float32:
        return 4;
    }
    return 4;
}

QByteArray DecodedSound::render(const OutputFormat& format) const
{
    const int outChannels = std::clamp(format.channels, 1, 2);
    const int outRate = std::clamp(format.sampleRate, MinSampleRate, MaxSampleRate);
    const qsizetype inFrames = frames();
    if (inFrames == 0 || sampleRate <= 0)
        return {};
    const auto outFrames = qsizetype(double(inFrames) * outRate / sampleRate);
    const int bytesPerSample = format.bytesPerSample();
    QByteArray out(outFrames * outChannels * bytesPerSample, Qt::Uninitialized);
    char* data = out.data();

    auto sampleAt = [&](qsizetype frame, int channel) {
        // A mono input gives its one channel to both outputs; in a stereo input, frame 3 of
        // channel 1 is sample 7.
        const float value = samples[size_t(frame * channels + std::min(channel, channels - 1))];
        return std::isnan(value) ? 0.0f : value;
    };
    const bool sameRate = outRate == sampleRate;
    for (qsizetype f = 0; f < outFrames; ++f) {
        // Linear interpolation between the two nearest input frames.
        const double position = sameRate ? double(f) : double(f) * sampleRate / outRate;
        // From 24000 to 48000 Hz, 2 input frames give 4 output frames. Output frame 1 lies at 0.5,
        // halfway between inputs 0 and 1; frame 3 lies at 1.5, past the last input, so i0 and i1
        // are both 1 and the last sample is held.
        const qsizetype i0 = std::min<qsizetype>(qsizetype(position), inFrames - 1);
        const qsizetype i1 = std::min<qsizetype>(i0 + 1, inFrames - 1);
        const float t = float(position - double(i0));
        for (int c = 0; c < outChannels; ++c) {
            float value;
            if (outChannels == 1 && channels == 2) {
                const float v0 = (sampleAt(i0, 0) + sampleAt(i0, 1)) / 2;
                const float v1 = (sampleAt(i1, 0) + sampleAt(i1, 1)) / 2;
                value = v0 * (1 - t) + v1 * t;
            } else {
                value = sampleAt(i0, c) * (1 - t) + sampleAt(i1, c) * t;
            }
            value = std::clamp(value, -1.0f, 1.0f);
            char* target = data + (f * outChannels + c) * bytesPerSample;
            switch (format.sampleFormat) {
            case SampleFormat::UInt8: {
                // Unsigned bytes are centred on 128: -1 gives 1, 0 gives 128 and 1 gives 255.
                const auto v = quint8(std::lround(value * 127.0f) + 128);
                std::memcpy(target, &v, 1);
                break;
            }
            case SampleFormat::Int16: {
                const auto v = qint16(std::lround(value * 32767.0f));
                std::memcpy(target, &v, 2);
                break;
            }
            case SampleFormat::Int32: {
                // Scaled in double: as a float, 2147483647 would round up to 2147483648, which at
                // full scale does not fit a qint32.
                const auto v = qint32(std::llround(double(value) * 2147483647.0));
                std::memcpy(target, &v, 4);
                break;
            }
            case SampleFormat::Float32:
                std::memcpy(target, &value, 4);
                break;
            }
        }
    }
    return out;
}
