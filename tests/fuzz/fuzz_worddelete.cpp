// Ctrl+Backspace: whatever the input line holds, the word deletion leaves a shorter
// beginning of it (or all of an empty line).
#include "FuzzCheck.h"
#include "core/chat/WordDelete.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& text : { QString::fromUtf8(bytes), QString::fromLatin1(bytes) }) {
        const QString rest = WordDelete::apply(text);
        FUZZ_CHECK(text.startsWith(rest));
        FUZZ_CHECK(text.isEmpty() ? rest.isEmpty() : rest.size() < text.size());
    }
    return 0;
}
