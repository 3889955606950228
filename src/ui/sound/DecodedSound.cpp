/*
 * Decodes a sound, from a path or from bytes in memory, into interleaved float samples and renders
 * those in the format an output asks for. The two decoding entries differ only in how they open
 * libsndfile; one shared function then checks the bounds, reads in blocks and closes the handle.
 * Callbacks over a QByteArray stand in for file access and share one position. Rendering leaves
 * the decoded samples unchanged.
 */
#include "ui/sound/DecodedSound.h"

#include <QFile>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The bytes of a file as libsndfile reads them.
struct ByteSource
{
    // A reference, not a copy: the array must outlive the open handle, which readOpened() closes
    // before decodeBytes() returns.
    const QByteArray& bytes;
    sf_count_t position = 0;
};

sf_count_t byteLength(void* data)
{
    return static_cast<ByteSource*>(data)->bytes.size();
}

sf_count_t byteSeek(sf_count_t offset, int whence, void* data)
{
    auto* source = static_cast<ByteSource*>(data);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = source->position;
    else if (whence == SEEK_END)
        base = source->bytes.size();
    const sf_count_t target = base + offset;
    // The end itself is a valid target: in 100 bytes, 0 from the end gives 100. A refused seek
    // leaves the position as it was.
    if (target < 0 || target > source->bytes.size())
        return -1;
    source->position = target;
    return target;
}

sf_count_t byteRead(void* buffer, sf_count_t count, void* data)
{
    auto* source = static_cast<ByteSource*>(data);
    const sf_count_t available = std::max<sf_count_t>(0, source->bytes.size() - source->position);
    // A read past the end is cut short: at position 90 of 100, a request for 16 gives 10 bytes and
    // the next gives 0.
    const sf_count_t taken = std::clamp<sf_count_t>(count, 0, available);
    std::memcpy(buffer, source->bytes.constData() + source->position, size_t(taken));
    source->position += taken;
    return taken;
}

sf_count_t byteWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t byteTell(void* data)
{
    return static_cast<ByteSource*>(data)->position;
}

// Reads an opened file to its end, keeping at most two channels; closes it.
std::optional<DecodedSound> readOpened(SNDFILE* file, const SF_INFO& info)
{
    if (!file)
        return std::nullopt;
    // Checked before memory is sized from the header: the reserve below stays within 28,800,000
    // frames of two floats.
    const bool plausible = info.channels >= 1 && info.channels <= DecodedSound::MaxChannels
        && info.samplerate >= DecodedSound::MinSampleRate && info.samplerate <= DecodedSound::MaxSampleRate
        && info.frames > 0 && info.frames <= DecodedSound::MaxFrames;
    if (!plausible) {
        sf_close(file);
        return std::nullopt;
    }
    DecodedSound sound;
    sound.sampleRate = info.samplerate;
    sound.channels = std::min(info.channels, 2);
    sound.samples.reserve(size_t(info.frames) * size_t(sound.channels));
    // Read in blocks, so that a file of many channels is never held whole.
    constexpr sf_count_t BlockFrames = 4096;
    std::vector<float> block(size_t(BlockFrames) * size_t(info.channels));
    sf_count_t total = 0;
    while (total < info.frames) {
        // Counts are in frames, not samples: 10,000 frames come as 4096, 4096 and 1808.
        const sf_count_t read
            = sf_readf_float(file, block.data(), std::min(BlockFrames, info.frames - total));
        // A file that ends early keeps the frames decoded so far; one that gave none is refused
        // below.
        if (read <= 0)
            break;
        for (sf_count_t f = 0; f < read; ++f) {
            const float* frame = block.data() + f * info.channels;
            for (int c = 0; c < sound.channels; ++c)
                sound.samples.push_back(frame[c]);
        }
        total += read;
    }
    sf_close(file);
    if (total == 0)
        return std::nullopt;
    return sound;
}

} // namespace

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
    // The open descriptor is checked, not the path, so the file checked is the one decoded.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return std::nullopt;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    // SF_TRUE hands the descriptor over: sf_close() in readOpened() closes it too.
    SNDFILE* file = sf_open_fd(descriptor, SFM_READ, &info, SF_TRUE);
    if (!file)
        return std::nullopt;
    return readOpened(file, info);
}

std::optional<DecodedSound> DecodedSound::decodeBytes(const QByteArray& bytes)
{
    SF_VIRTUAL_IO io { byteLength, byteSeek, byteRead, byteWrite, byteTell };
    ByteSource source { bytes };
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    // Passed by reference, info is read only after the open call has filled it, whatever the order
    // of the arguments.
    return readOpened(sf_open_virtual(&io, SFM_READ, &info, &source), info);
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
    // The output follows the clamped values, not the request: asked for 6 channels, it holds 2.
    const int outChannels = std::clamp(format.channels, 1, 2);
    const int outRate = std::clamp(format.sampleRate, MinSampleRate, MaxSampleRate);
    const qsizetype inFrames = frames();
    if (inFrames == 0 || sampleRate <= 0)
        return {};
    // Keeps the duration, rounded down: 1000 frames at 22050 Hz become 2000 at 44100 Hz.
    const auto outFrames = qsizetype(double(inFrames) * outRate / sampleRate);
    const int bytesPerSample = format.bytesPerSample();
    QByteArray out(outFrames * outChannels * bytesPerSample, Qt::Uninitialized);
    char* data = out.data();

    auto sampleAt = [&](qsizetype frame, int channel) {
        // A mono sound answers for channel 1 with its channel 0, so both output sides get the same
        // sample. NaN has to go here, since the clamp below would let it through to the integer
        // conversions.
        const float value = samples[size_t(frame * channels + std::min(channel, channels - 1))];
        return std::isnan(value) ? 0.0f : value;
    };
    const bool sameRate = outRate == sampleRate;
    for (qsizetype f = 0; f < outFrames; ++f) {
        // Linear interpolation between the two nearest input frames.
        const double position = sameRate ? double(f) : double(f) * sampleRate / outRate;
        const qsizetype i0 = std::min<qsizetype>(qsizetype(position), inFrames - 1);
        // The last frame has no successor and is blended with itself: from 1000 frames doubled to
        // 2000, output frame 1999 lies at 999.5 and takes frame 999 twice.
        const qsizetype i1 = std::min<qsizetype>(i0 + 1, inFrames - 1);
        const float t = float(position - double(i0));
        for (int c = 0; c < outChannels; ++c) {
            float value;
            if (outChannels == 1 && channels == 2) {
                // Stereo to mono is the mean of both sides, which cannot exceed full scale if they
                // do not: 0.8 and 0.2 give 0.5.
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
                // Unsigned 8-bit silence is 128: -1 gives 1, 0 gives 128 and 1 gives 255.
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
                // Scaled as double: a float cannot hold 2147483647 and would round it to
                // 2147483648, one more than qint32 takes.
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
