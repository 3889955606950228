// Dictionary files: any bytes decode and split into entries without a line break in
// them, each entry reads the same asked for alone as in order, each entry splits at
// its first asterisk, and the word queue hands out every entry exactly once, from a
// list as from the loaded text.
#include "FuzzCheck.h"
#include "core/dictionary/DictionaryEntry.h"
#include "core/dictionary/DictionaryFile.h"
#include "core/dictionary/WordQueue.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const DictionaryText text = DictionaryFile::index(bytes);
    const QStringList entries = text.entries();
    FUZZ_CHECK(entries.size() == text.count());
    FUZZ_CHECK(entries.size() <= bytes.count('\n') + bytes.count('\r') + 1);
    // An entry asked for alone reads as it does in order.
    for (qsizetype i = 0; i < entries.size(); ++i)
        FUZZ_CHECK(text.entry(i) == entries.at(i));
    for (const QString& entry : entries) {
        FUZZ_CHECK(!entry.contains(u'\n') && !entry.contains(u'\r'));
        const DictionaryEntry split = DictionaryEntry::split(entry);
        FUZZ_CHECK(!split.word.contains(u'*'));
        FUZZ_CHECK(split.explanation.isNull() ? split.word == entry
                                              : split.word + u'*' + split.explanation == entry);
    }

    // The queue over the list and over the loaded text (as the game holds it) hand out
    // the same entries, from positions the input's own bytes choose, as the game draws them.
    WordQueue queue;
    queue.assign(entries);
    WordQueue shared;
    shared.assign(std::make_shared<const DictionaryText>(text));
    FUZZ_CHECK(queue.count() == entries.size() && shared.count() == entries.size());
    QStringList taken;
    for (qsizetype step = 0; !queue.isEmpty(); ++step) {
        const auto position = qsizetype(size == 0 ? 0 : data[size_t(step) % size]) % queue.count();
        taken.append(queue.at(position));
        FUZZ_CHECK(shared.at(position) == taken.last());
        queue.removeAt(position);
        shared.removeAt(position);
        FUZZ_CHECK(shared.count() == queue.count());
    }
    QStringList sortedTaken = taken;
    QStringList sortedEntries = entries;
    sortedTaken.sort();
    sortedEntries.sort();
    FUZZ_CHECK(sortedTaken == sortedEntries);
    return 0;
}
