/*
 * Gives a test real files on disk, reached by names relative to a directory that is deleted with
 * the fixture.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A fresh program folder in a temporary folder, with a dictionary "dic/dict".
class ProgramFolderFixture
{
public:
    explicit ProgramFolderFixture(const QByteArray& words)
    {
        // QFile creates no missing directories, so this comes before the write.
        QDir(dir.path()).mkpath(QStringLiteral("dic"));
        writeFile(QStringLiteral("dic/dict"), words);
    }

    QString folder() const { return dir.path() + u'/'; }
    QString filePath(const QString& name) const { return folder() + name; }
    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture's %s", qPrintable(name));
    }
    QByteArray readFile(const QString& name) const
    {
        QFile file(filePath(name));
        // A file that cannot be opened reads the same as an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // As a base-class member it outlives the members of derived fixtures.
    QTemporaryDir dir;
};
