#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

// The entries of a dictionary file: the file's bytes as they were read, and for every
// 4 KiB of them how many lines began before. Loading costs one pass that counts line
// breaks and memory for the bytes alone, however many entries the file has; an entry
// is found (within its 4 KiB) and decoded when it is asked for, by the rule of
// FileText::decodeLines: a line that is valid UTF-8 as UTF-8, any other as
// Windows-1251.
//
// CR LF, CR and LF end a line; the text ends at the first NUL byte; a last line
// without an end counts unless it is empty.
class DictionaryText
{
public:
    DictionaryText() = default;
    explicit DictionaryText(QByteArray bytes);

    qsizetype count() const { return m_count; }
    QString entry(qsizetype index) const;
    // Every entry in order, in one pass.
    QStringList entries() const;
    // The first entry longer than the given number of characters, or -1.
    qsizetype firstEntryLongerThan(qsizetype length) const;
    // The file's bytes, shared, not copied.
    const QByteArray& bytes() const { return m_bytes; }

private:
    static constexpr qsizetype BlockSize = 4096;

    // Where a line begins: after a line's end, an LF or a CR that no LF follows (the CR
    // of CR LF ends nothing by itself).
    bool isBreakAt(const char* at) const;
    const char* lineStart(qsizetype index) const;
    // A line's bytes, from its start to its end.
    QByteArrayView lineFrom(const char* start) const;
    template <typename LineDone> void forEachLine(LineDone&& lineDone) const;

    const char* textEnd() const { return m_bytes.constData() + m_textSize; }

    QByteArray m_bytes;
    qsizetype m_textSize = 0; // the bytes before the first NUL
    qsizetype m_count = 0;
    // For each block of BlockSize bytes, the line breaks before it (a dictionary is
    // smaller than 4 GiB: DictionaryFile::MaximumSize).
    std::vector<quint32> m_breaksBefore;
    // A whole block holds no line break: a line may be longer than a block.
    bool m_hasLongLine = false;
};
