#include "ui/sound/DecodedSound.h"

#include <QFile>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

std::optional<DecodedSound> DecodedSound::decode(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    // Only a regular file is a sound: opening a FIFO would wait for a writer for
    // ever, and a device never ends. Opened without waiting, checked, then decoded.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return std::nullopt;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open_fd(descriptor, SFM_READ, &info, SF_TRUE);
    if (!file)
        return std::nullopt;
    DecodedSound sound;
    // A cue is short; anything past ten minutes is not a cue and is not kept.
    constexpr sf_count_t MaxFrames = 48000LL * 600;
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames <= 0 || info.frames > MaxFrames) {
        sf_close(file);
        return std::nullopt;
    }
    sound.sampleRate = info.samplerate;
    sound.channels = info.channels;
    sound.samples.resize(size_t(info.frames) * size_t(info.channels));
    const sf_count_t read = sf_readf_float(file, sound.samples.data(), info.frames);
    sf_close(file);
    if (read <= 0)
        return std::nullopt;
    sound.samples.resize(size_t(read) * size_t(info.channels));
    return sound;
}

QByteArray DecodedSound::render(const QAudioFormat& format) const
{
    const int outChannels = std::max(1, format.channelCount());
    const int outRate = std::max(1, format.sampleRate());
    const qsizetype inFrames = frames();
    const qsizetype outFrames = inFrames == 0 ? 0 : qsizetype(double(inFrames) * outRate / sampleRate);
    const int bytesPerSample = format.bytesPerSample();
    QByteArray out(outFrames * outChannels * bytesPerSample, Qt::Uninitialized);
    char* data = out.data();

    auto sampleAt = [&](qsizetype frame, int channel) {
        return samples[size_t(frame * channels + std::min(channel, channels - 1))];
    };
    for (qsizetype f = 0; f < outFrames; ++f) {
        // Linear interpolation between the two nearest input frames.
        const double position = double(f) * sampleRate / outRate;
        const qsizetype i0 = std::min<qsizetype>(qsizetype(position), inFrames - 1);
        const qsizetype i1 = std::min<qsizetype>(i0 + 1, inFrames - 1);
        const double t = position - double(i0);
        for (int c = 0; c < outChannels; ++c) {
            float value;
            if (outChannels == 1 && channels > 1) {
                double sum0 = 0, sum1 = 0;
                for (int k = 0; k < channels; ++k) {
                    sum0 += sampleAt(i0, k);
                    sum1 += sampleAt(i1, k);
                }
                value = float((sum0 * (1 - t) + sum1 * t) / channels);
            } else {
                value = float(sampleAt(i0, c) * (1 - t) + sampleAt(i1, c) * t);
            }
            value = std::clamp(value, -1.0f, 1.0f);
            char* target = data + (f * outChannels + c) * bytesPerSample;
            switch (format.sampleFormat()) {
            case QAudioFormat::UInt8: {
                const auto v = quint8(std::lround(value * 127.0f) + 128);
                std::memcpy(target, &v, 1);
                break;
            }
            case QAudioFormat::Int16: {
                const auto v = qint16(std::lround(value * 32767.0f));
                std::memcpy(target, &v, 2);
                break;
            }
            case QAudioFormat::Int32: {
                const auto v = qint32(std::llround(double(value) * 2147483647.0));
                std::memcpy(target, &v, 4);
                break;
            }
            case QAudioFormat::Float:
                std::memcpy(target, &value, 4);
                break;
            default:
                std::memset(target, 0, size_t(bytesPerSample));
                break;
            }
        }
    }
    return out;
}
