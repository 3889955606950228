#include "core/dictionary/DictionaryText.h"

#include "core/text/FileText.h"

#include <algorithm>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

QString decodeLine(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* const out = FileText::decodeLines(bytes, text.data(), [](const QChar*, const QChar*) {});
    text.truncate(out - text.constData());
    return text;
}

} // namespace

bool DictionaryText::isBreakAt(const char* at) const
{
    return *at == '\n' || (*at == '\r' && (at + 1 == textEnd() || at[1] != '\n'));
}

DictionaryText::DictionaryText(QByteArray bytes)
    : m_bytes(std::move(bytes))
    , m_textSize(FileText::textPart(m_bytes).size())
{
    const char* const base = m_bytes.constData();
    const char* const end = textEnd();
    m_breaksBefore.reserve(size_t((end - base) / BlockSize + 1));
    quint32 breaks = 0;
    for (const char* block = base; block < end; block += BlockSize) {
        m_breaksBefore.push_back(breaks);
        const quint32 atStart = breaks;
        const char* const blockEnd = block + std::min(BlockSize, qsizetype(end - block));
        const char* p = block;
#if defined(__SSE2__)
        // Sixteen bytes at a time, each with the one after it: a byte counts as -1 in
        // its lane, summed before a lane can overflow (255 passes).
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i zero = _mm_setzero_si128();
        while (blockEnd - p >= 16 && end - p >= 17) {
            __m128i lanes = zero;
            for (int pass = 0; pass < 128 && blockEnd - p >= 16 && end - p >= 17; ++pass, p += 16) {
                const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
                const __m128i lone = _mm_andnot_si128(_mm_cmpeq_epi8(after, lf), _mm_cmpeq_epi8(here, cr));
                lanes = _mm_sub_epi8(lanes, _mm_or_si128(_mm_cmpeq_epi8(here, lf), lone));
            }
            const __m128i sums = _mm_sad_epu8(lanes, zero);
            breaks += quint32(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
        }
#endif
        for (; p != blockEnd; ++p)
            breaks += isBreakAt(p);
        if (breaks == atStart && blockEnd - block == BlockSize)
            m_hasLongLine = true;
    }
    // A line begins at the start and after each break; the one after a break that ends
    // the text is empty and no line.
    const bool endsInBreak = end == base || isLineEnd(end[-1]);
    m_count = qsizetype(breaks) + 1 - (endsInBreak ? 1 : 0);
}

const char* DictionaryText::lineStart(qsizetype index) const
{
    if (index < 0 || index >= m_count)
        throw std::out_of_range("dictionary entry out of range");
    const char* const base = m_bytes.constData();
    if (index == 0)
        return base;
    // The index-th break: in the last block with fewer breaks before it.
    const auto wanted = quint32(index);
    const auto block = std::partition_point(m_breaksBefore.begin(), m_breaksBefore.end(),
                           [wanted](quint32 before) { return before < wanted; })
        - 1;
    quint32 rest = wanted - *block;
    for (const char* p = base + (block - m_breaksBefore.begin()) * BlockSize;; ++p) {
        if (isBreakAt(p) && --rest == 0)
            return p + 1;
    }
}

QByteArrayView DictionaryText::lineFrom(const char* start) const
{
    return QByteArrayView(start, std::find_if(start, textEnd(), isLineEnd));
}

template <typename LineDone> void DictionaryText::forEachLine(LineDone&& lineDone) const
{
    const char* start = m_bytes.constData();
    const char* const end = textEnd();
    for (qsizetype i = 0; i < m_count; ++i) {
        const QByteArrayView line = lineFrom(start);
        lineDone(i, line);
        // Past the break that ends the line: the CR of a CR LF is none, its LF is.
        start = line.end();
        if (start != end && !isBreakAt(start))
            ++start;
        if (start != end)
            ++start;
    }
}

QString DictionaryText::entry(qsizetype index) const
{
    return decodeLine(lineFrom(lineStart(index)));
}

QStringList DictionaryText::entries() const
{
    QStringList list;
    list.reserve(m_count);
    forEachLine([&list](qsizetype, QByteArrayView line) { list.append(decodeLine(line)); });
    return list;
}

qsizetype DictionaryText::firstEntryLongerThan(qsizetype length) const
{
    // No line decodes to more characters than it has bytes, and a line of 2 blocks'
    // bytes covers a whole block.
    if (!m_hasLongLine && length >= 2 * BlockSize)
        return -1;
    qsizetype found = -1;
    forEachLine([&](qsizetype i, QByteArrayView line) {
        if (found < 0 && line.size() > length && decodeLine(line).size() > length)
            found = i;
    });
    return found;
}
