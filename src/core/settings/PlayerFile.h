#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The settings file as a file of the player's, in a folder that others may share.
//
// A symbolic link in the file's place is followed only when the player owns it (a
// dotfiles repository); a link someone else made is neither read through nor written
// through: the save replaces the link itself and leaves its target alone, as the
// kernel's protected-symlinks rule does for a shared folder.
//
// The file is read whatever its size: up to WholeReadLimit at once, beyond that line
// by line, keeping lines up to LineLimit (the game's keys are short), so that a file
// grown huge still gives its settings. A file that could not be read whole says so,
// and the caller keeps it aside before replacing it.
class PlayerFile
{
public:
    static constexpr qint64 WholeReadLimit = qint64(64) << 20;
    static constexpr qint64 LineLimit = qint64(64) << 10;
    static constexpr qint64 KeptLimit = qint64(64) << 20;
    static constexpr qint64 ReadLimit = qint64(1) << 30;
    // The name of a file that a save is writing, before it takes the file's place:
    // the file's own name followed by this and a random part.
    static inline const QString TemporaryInfix = QStringLiteral(".tmp-");

    enum class State {
        Missing, // no file, or no regular file (a FIFO): nothing to keep
        Complete,
        Partial, // read in part: lines cut, the end not reached, or a read error midway
        Unreadable, // there, but nothing could be read (not allowed, an I/O error)
        ForeignLink, // a link someone else owns: not read through, replaced by the save
    };

    struct Contents
    {
        State state = State::Missing;
        // The bytes read; for a partial read, the lines kept.
        QByteArray bytes;
        // Why the file was not read whole: the system's reason or what was left out; for a
        // foreign link, the name of the link's owner.
        QString reason;
    };

    // The two moments a save makes the disk hold what it wrote: the new file, then the
    // folder with the file's new name.
    enum class Sync { File, Folder };
    // Called just before each of them; a test slows a save down or watches it with it.
    using SyncHook = void (*)(Sync);
    static void setSyncHook(SyncHook hook);

    // The path a save replaces and a read opens: the path itself, or, through links the
    // player owns, what they point to. *foreignLink tells that the chain stopped at a
    // link someone else owns, which the returned path then names.
    static QString followedPath(const QString& path, bool* foreignLink = nullptr);

    static Contents read(const QString& path);

    // Tells one file from another in the same folder (its inode number): the regular file
    // at the (followed) path, or 0 for none.
    static quint64 identity(const QString& path);

    // Replaces the file in one step: the new bytes are written to an unnamed file in the
    // same folder, synced, given a name and renamed over the old one, and the folder is
    // synced. A failure leaves the old file as it was and nothing beside it. With
    // keepOldAs, the old file is given a second name first (path + keepOldAs, or that and
    // a number when taken; never replacing a file), so that the file's name never stands
    // empty. beforeReplacing, when given, is called with the new file's identity once it
    // is complete, just before it takes the old one's place; returning false abandons the
    // save.
    static bool write(const QString& path, const QByteArray& bytes, const QString& keepOldAs = QString(),
        const std::function<bool(quint64 identity)>& beforeReplacing = {});

    // The file name under which write() would keep the old file aside with keepOldAs now:
    // the first of the names it tries that is free or names the file already.
    static QString asideName(const QString& path, const QString& keepOldAs);

    // Writes a file that did not exist: complete under its name or not there at all.
    // False when the name is taken or the file could not be written.
    static bool create(const QString& path, const QByteArray& bytes);

    // The names in the folder of the (followed) path that begin with its file name and
    // prefix, only regular files of the player's.
    static QStringList namesBeside(const QString& path, const QString& prefix);

    // Removes the temporary files that saves cut short by a kill left beside the file (its
    // own, "Settings.ini.tmp-…", and those of files named after it, "Settings.ini.….tmp-…").
    // Only a save that holds the folder's lock calls it: no other save is under way.
    static void removeTemporaries(const QString& path);
};
