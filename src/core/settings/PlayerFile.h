#pragma once

#include <QByteArray>
#include <QString>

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

    enum class State {
        Missing, // no file, a link of someone else's, or no regular file (a FIFO): nothing to keep
        Complete,
        Partial, // read in part: lines cut, the end not reached, or a read error midway
        Unreadable, // there, but nothing could be read (not allowed, an I/O error)
    };

    struct Contents
    {
        State state = State::Missing;
        // The bytes read; for a partial read, the lines kept.
        QByteArray bytes;
        // Why the file was not read whole: the system's reason or what was left out.
        QString reason;
    };

    // The path a save replaces and a read opens: the path itself, or, through links the
    // player owns, what they point to. *foreignLink tells that the chain stopped at a
    // link someone else owns, which the returned path then names.
    static QString followedPath(const QString& path, bool* foreignLink = nullptr);

    static Contents read(const QString& path);

    // Replaces the file in one step: the new bytes are written to an unnamed file in the
    // same folder, synced, given a name and renamed over the old one, and the folder is
    // synced. A failure leaves the old file as it was and nothing beside it. With
    // keepOldAs, the old file is moved aside first, as keepAside() does, once the new one
    // is complete.
    static bool write(const QString& path, const QByteArray& bytes, const QString& keepOldAs = QString());

    // Gives the file the name path + suffix (or that name and a number, when taken),
    // never replacing a file. Returns the new path, or nothing when it could not be moved.
    static QString keepAside(const QString& path, const QString& suffix);
};
