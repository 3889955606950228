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

    // A missing file, section or key gives the key's default; reading never fails.
    static StoredSettings read(const QString& path);
    // Writes every key; false when the file could not be written (the old one then stays as it was).
    static bool write(const QString& path, const StoredSettings& settings);
};
