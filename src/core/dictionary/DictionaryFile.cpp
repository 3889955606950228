#include "core/dictionary/DictionaryFile.h"

#include "core/platform/Failure.h"
#include "core/platform/RegularFile.h"
#include "core/text/FileText.h"
#include "core/text/LineSplitter.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

[[noreturn]] void cannotOpen(const QString& path, const QString& reason)
{
    throw Failure(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

DictionaryText DictionaryFile::decode(const QByteArray& bytes)
{
    const QByteArrayView text = FileText::textPart(bytes);
    std::vector<DictionaryText::Span> spans;
    // One pass for every file, UTF-8, Windows-1251 or both mixed: each line is decoded and
    // its span taken as the bytes go by.
    // No line decodes to more characters than it has bytes.
    QString decoded(text.size(), Qt::Uninitialized);
    QChar* const base = decoded.data();
    spans.reserve(size_t(text.size() / 12 + 16)); // about a line per dozen bytes, grown if need be
    QChar* const out = FileText::decodeLines(text, base, [&](const QChar* begin, const QChar* end) {
        spans.push_back({ quint32(begin - base), quint32(end - begin) });
    });
    decoded.truncate(out - base);
    return DictionaryText(std::move(decoded), std::move(spans));
}

QByteArray DictionaryFile::readBytes(const QString& path)
{
    QString reason;
    std::optional<QByteArray> bytes = RegularFile::read(path, MaximumSize, &reason);
    if (!bytes)
        cannotOpen(path, reason);
    return std::move(*bytes);
}

void DictionaryFile::checkEntries(const QString& path, const DictionaryText& text)
{
    const qsizetype tooLong = text.firstEntryLongerThan(MaximumEntryLength);
    if (tooLong >= 0)
        cannotOpen(path,
            QStringLiteral("Line %1 is longer than %2 characters, too long for a dictionary entry.")
                .arg(tooLong + 1)
                .arg(MaximumEntryLength));
}
