#pragma once

#include "core/settings/StoredSettings.h"

#include <QString>

// Settings.ini: which key holds which value, in what form. One table of keys, in
// the order the file is written, serves both reading and writing.
class SettingsFile
{
public:
    // A record is stored as milliseconds times 500.
    static constexpr int RecordScale = 500;

    // A missing file, section or key gives the key's default; reading never fails. A file
    // that exists but could not be read whole gives what could be read, and *problem the
    // message that tells the player so (empty otherwise).
    static StoredSettings read(const QString& path, QString* problem = nullptr);
    // Writes every key as given; false when the file could not be written (the old one
    // then stays as it was).
    static bool write(const QString& path, const StoredSettings& settings);

    // Whether this copy knows where its window is. Where the compositor places windows and
    // tells nobody (Wayland) it does not, and the place in the file is not this copy's to change.
    enum class Position { Known, Unknown };

    // The save at the end of a game. Another copy of the game may have saved into the same
    // file since this one read it at start (atStart): under a lock on the folder the file is
    // read again, the points this copy won are added to the total found there, each record
    // is the faster of the two, and every other value is this copy's. Points and records so
    // never go backwards, whatever order the copies close in. With an unknown position the
    // window's place found in the file stays (another copy may have saved a new one); with no
    // file to read it from, this copy's is written.
    static bool save(const QString& path, const StoredSettings& settings, const StoredSettings& atStart,
        Position position = Position::Known);
    // The values that save() writes, given what it found in the file.
    static StoredSettings merged(const StoredSettings& settings, const StoredSettings& atStart,
        const StoredSettings& found, Position position = Position::Known);
};
