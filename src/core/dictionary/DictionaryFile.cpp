#include "core/dictionary/DictionaryFile.h"

#include "core/platform/Failure.h"
#include "core/text/FileText.h"
#include "core/text/LineSplitter.h"

#include <QDir>
#include <QFile>

QStringList DictionaryFile::parse(const QByteArray& bytes)
{
    return LineSplitter::split(FileText::decode(bytes));
}

QStringList DictionaryFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot open file \"%1\". %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString()));
    return parse(file.readAll());
}
