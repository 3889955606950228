// Sound files and the desktop's settings block: any bytes either decode into a sound the
// output can take (one or two channels at a plausible rate, within the length a cue may
// have) or are refused, and a decoded sound renders into every output format at the size
// its frames call for. Nothing in a file ends the program.
#include "FuzzCheck.h"
#include "ui/sound/DecodedSound.h"
#include "ui/sound/XSettingsBlock.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    XSettingsBlock::parse(bytes);
    const auto sound = DecodedSound::decodeBytes(bytes);
    if (!sound)
        return 0;
    FUZZ_CHECK(sound->channels == 1 || sound->channels == 2);
    FUZZ_CHECK(
        sound->sampleRate >= DecodedSound::MinSampleRate && sound->sampleRate <= DecodedSound::MaxSampleRate);
    FUZZ_CHECK(sound->frames() > 0 && sound->frames() <= DecodedSound::MaxFrames);
    using Format = DecodedSound::SampleFormat;
    const DecodedSound::OutputFormat outputs[] = {
        { sound->sampleRate, sound->channels, Format::Float32 },
        { 48000, 2, Format::Int16 },
        { 8000, 1, Format::UInt8 },
        { 44100, 2, Format::Int32 },
    };
    for (const auto& output : outputs) {
        const QByteArray rendered = sound->render(output);
        const auto frames = qsizetype(double(sound->frames()) * output.sampleRate / sound->sampleRate);
        FUZZ_CHECK(rendered.size() == frames * output.channels * output.bytesPerSample());
        if (output.sampleFormat == Format::Float32) {
            for (qsizetype i = 0; i + 4 <= rendered.size(); i += 4) {
                float value;
                std::memcpy(&value, rendered.constData() + i, 4);
                FUZZ_CHECK(value >= -1.0f && value <= 1.0f);
            }
        }
    }
    return 0;
}
