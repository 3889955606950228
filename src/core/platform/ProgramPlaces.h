#pragma once

#include <QString>

// Where the program keeps its files, decided at start without asking.
//
// A program in a folder it may write to (a clone, a build, an install into the
// player's home) keeps everything beside itself: Settings.ini, the dictionary folder
// "dic" and the installer leftover, which is deleted at each start.
//
// A program installed for every user (a folder the player cannot write to, or the
// package layout: the program in .../games or .../bin and its dictionaries in
// .../share/lexiquester/dic) keeps each player's own files: Settings.ini in
// $XDG_CONFIG_HOME/lexiquester/ and the dictionaries in $XDG_DATA_HOME/lexiquester/dic/,
// filled with copies of the shipped dictionaries at the first start, so that the edit
// button edits the player's own copy. Nothing is deleted there.
class ProgramPlaces
{
public:
    // The player's base folders, from the environment.
    struct Environment
    {
        QString configHome; // $XDG_CONFIG_HOME, or ~/.config
        QString dataHome; // $XDG_DATA_HOME, or ~/.local/share

        static Environment fromSystem();
    };

    // Everything beside the program; the folder ends in a separator.
    explicit ProgramPlaces(const QString& programFolder);

    // The places for a program in the given folder (ending in a separator).
    static ProgramPlaces find(const QString& programFolder, const Environment& environment);
    // The same, with the folder's writability already known.
    static ProgramPlaces find(
        const QString& programFolder, const Environment& environment, bool folderWritable);
    // Whether a file could be made in the folder. The probe leaves nothing behind.
    static bool isWritableFolder(const QString& folder);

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
    // dictionary folder with copies of the shipped dictionaries (made aside and
    // moved into place whole, so an interrupted copy is made again next time).
    // Beside the program there is nothing to prepare.
    void prepare() const;

private:
    ProgramPlaces() = default;

    bool m_shared = false;
    QString m_settingsFolder;
    QString m_dictionaryFolder;
    QString m_shippedDictionaryFolder;
    QString m_leftoverPath;
};
