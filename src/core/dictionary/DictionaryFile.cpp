/*
 * Reads a dictionary's bytes and turns a failed read or an overlong entry into a Failure that
 * carries the path and the reason.
 */
#include "core/dictionary/DictionaryFile.h"

#include "core/platform/Failure.h"
#include "core/platform/RegularFile.h"

#include <QDir>

namespace {

[[noreturn]] void cannotOpen(const QString& path, const QString& reason)
{
    throw Failure(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

DictionaryText DictionaryFile::index(const QByteArray& bytes)
{
    return DictionaryText(bytes);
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
            QStringLiteral("Строка %1 длиннее %2 знаков: такой записи словаря не бывает.")
                .arg(tooLong + 1)
                .arg(MaximumEntryLength));
}
