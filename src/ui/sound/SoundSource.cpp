#include "ui/sound/SoundSource.h"

#include <QFile>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Frames decoded at a time: small enough for a file of many channels, large enough that
// libsndfile is called a few times per server request.
constexpr qsizetype BlockFrames = 4096;
} // namespace

// The bytes of a file in memory as libsndfile reads them.
struct SoundSource::ByteSource
{
    QByteArray bytes;
    sf_count_t position = 0;

    static sf_count_t length(void* data) { return static_cast<ByteSource*>(data)->bytes.size(); }
    static sf_count_t seek(sf_count_t offset, int whence, void* data)
    {
        auto* source = static_cast<ByteSource*>(data);
        sf_count_t base = 0;
        if (whence == SEEK_CUR)
            base = source->position;
        else if (whence == SEEK_END)
            base = source->bytes.size();
        const sf_count_t target = base + offset;
        if (target < 0 || target > source->bytes.size())
            return -1;
        source->position = target;
        return target;
    }
    static sf_count_t read(void* buffer, sf_count_t count, void* data)
    {
        auto* source = static_cast<ByteSource*>(data);
        const sf_count_t available = std::max<sf_count_t>(0, source->bytes.size() - source->position);
        const sf_count_t taken = std::clamp<sf_count_t>(count, 0, available);
        std::memcpy(buffer, source->bytes.constData() + source->position, size_t(taken));
        source->position += taken;
        return taken;
    }
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* data) { return static_cast<ByteSource*>(data)->position; }
};

SoundSource::~SoundSource()
{
    if (m_file)
        sf_close(m_file);
}

std::unique_ptr<SoundSource> SoundSource::openFile(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    // Opened without waiting (a FIFO would otherwise block the open), then checked on the open
    // file itself, so that a file swapped for something else meanwhile is refused too.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    // libsndfile closes the descriptor with the file, or at once when it cannot read it.
    SNDFILE* file = sf_open_fd(descriptor, SFM_READ, &info, SF_TRUE);
    return start(file, info, nullptr);
}

std::unique_ptr<SoundSource> SoundSource::openBytes(const QByteArray& bytes)
{
    static SF_VIRTUAL_IO io { &ByteSource::length, &ByteSource::seek, &ByteSource::read, &ByteSource::write,
        &ByteSource::tell };
    auto source = std::make_unique<ByteSource>();
    source->bytes = bytes;
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, source.get());
    return start(file, info, std::move(source));
}

std::unique_ptr<SoundSource> SoundSource::start(
    SNDFILE* file, const SF_INFO& info, std::unique_ptr<ByteSource> bytes)
{
    if (!file)
        return nullptr;
    std::unique_ptr<SoundSource> source(new SoundSource);
    source->m_bytes = std::move(bytes);
    source->m_file = file;
    const bool plausible = info.channels >= 1 && info.channels <= MaxChannels
        && info.samplerate >= MinSampleRate && info.samplerate <= MaxSampleRate && info.frames > 0
        && info.frames <= MaxFrames && info.frames <= sf_count_t(info.samplerate) * MaxSeconds;
    if (!plausible)
        return nullptr;
    source->m_sampleRate = info.samplerate;
    source->m_fileChannels = info.channels;
    source->m_channels = std::min(info.channels, 2);
    source->m_frames = info.frames;
    source->m_block.resize(size_t(BlockFrames) * size_t(info.channels));
    // A file whose header promises frames it does not hold plays nothing: refused now, so that the
    // alert sounds in its place.
    if (source->decodeBlock() == 0)
        return nullptr;
    return source;
}

qsizetype SoundSource::decodeBlock()
{
    m_blockPosition = 0;
    m_blockFrames = 0;
    const qint64 left = m_frames - m_framesRead;
    if (left <= 0)
        return 0;
    const sf_count_t read = sf_readf_float(m_file, m_block.data(), std::min<qint64>(BlockFrames, left));
    if (read <= 0)
        return 0;
    m_blockFrames = qsizetype(read);
    m_framesRead += read;
    return m_blockFrames;
}

qsizetype SoundSource::read(float* out, qsizetype maxFrames)
{
    qsizetype done = 0;
    while (done < maxFrames) {
        if (m_blockPosition >= m_blockFrames && decodeBlock() == 0)
            break;
        const qsizetype count = std::min(maxFrames - done, m_blockFrames - m_blockPosition);
        for (qsizetype f = 0; f < count; ++f) {
            const float* frame = m_block.data() + (m_blockPosition + f) * m_fileChannels;
            for (int c = 0; c < m_channels; ++c) {
                const float value = frame[c];
                *out++ = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
            }
        }
        m_blockPosition += count;
        done += count;
    }
    return done;
}
