#pragma once

#include <QString>

// Where the program keeps its files, decided at start without asking.
//
// A program in a folder of the player's own (a clone, a build, an install into the
// player's home): the player owns the folder, may write to it, and no one else may (it
// is not writable by others, nor by a group with other members). Such a portable
// program keeps everything beside itself: Settings.ini, the dictionary folder "dic" and
// the installer leftover, which is deleted at each start.
//
// Any other program (installed for every user, in a folder the player cannot write to or
// that others may write to as well, or in the package layout: the program in .../games or
// .../bin and its dictionaries in .../share/lexiquester/dic) keeps each player's own
// files: Settings.ini in $XDG_CONFIG_HOME/lexiquester/ and the dictionaries in
// $XDG_DATA_HOME/lexiquester/dic/, so that the edit button edits the player's own copy.
// Each shipped dictionary is copied there once: at the first start, and a dictionary
// shipped later at the first start after it came. One the player removed stays removed,
// unless the folder holds no dictionary at all, when all are copied again. A shipped
// dictionary that a new version changed replaces the player's copy while that copy is as
// it was handed out (its SHA-256 is recorded with its name); one the player changed is
// kept. Nothing is deleted beside the program.
class ProgramPlaces
{
public:
    // The player's base folders, from the environment.
    struct Environment
    {
        QString configHome; // $XDG_CONFIG_HOME, or ~/.config
        QString dataHome; // $XDG_DATA_HOME, or ~/.local/share

        // The home folder is $HOME, or, where that is unset or no absolute path, the
        // player's entry in the password database.
        static Environment fromSystem();
    };

    // Everything beside the program; the folder ends in a separator.
    explicit ProgramPlaces(const QString& programFolder);

    // The places for a program in the given folder (ending in a separator).
    static ProgramPlaces find(const QString& programFolder, const Environment& environment);
    // The same, with isPortableFolder() of the folder already known.
    static ProgramPlaces find(
        const QString& programFolder, const Environment& environment, bool folderPortable);
    // Whether a file could be made in the folder. The probe leaves nothing behind.
    static bool isWritableFolder(const QString& folder);
    // Whether the folder is the player's alone: owned by the player, writable by the
    // player, and by no one else.
    static bool isPortableFolder(const QString& folder);

    // True when the program is installed for every user and keeps the player's files apart.
    bool isShared() const { return m_shared; }
    QString settingsPath() const { return m_settingsFolder + QStringLiteral("Settings.ini"); }
    // The dictionary folder, ending in a separator.
    const QString& dictionaryFolder() const { return m_dictionaryFolder; }
    // The dictionaries that come with the program.
    const QString& shippedDictionaryFolder() const { return m_shippedDictionaryFolder; }
    // The installer leftover deleted at start; empty when nothing is to be deleted.
    const QString& leftoverPath() const { return m_leftoverPath; }

    // For a shared install: makes the settings folder, and at the first start the
    // dictionary folder with copies of the shipped dictionaries (made aside and moved
    // into place whole, so an interrupted copy is made again next time); later, the
    // shipped dictionaries not yet handed out, or all of them into a folder left without
    // any, and the new text of a changed shipped dictionary into a copy the player has not
    // changed. Beside the program there is nothing to prepare. Returns what went wrong, with
    // the system's reason, for the player; empty when nothing did.
    QString prepare() const;

    // The list of shipped dictionaries already copied for the player, beside the
    // dictionary folder.
    QString handedOutPath() const;

private:
    ProgramPlaces() = default;

    bool m_shared = false;
    QString m_settingsFolder;
    QString m_dictionaryFolder;
    QString m_shippedDictionaryFolder;
    QString m_leftoverPath;
};
