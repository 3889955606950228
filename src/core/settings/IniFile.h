#pragma once

#include "core/settings/PlayerFile.h"

#include <QString>
#include <QStringList>

#include <functional>

// A profile file with the semantics of the Windows private-profile functions:
// sections and keys match without regard to case, the first of two equal
// sections or keys wins, values lose their surrounding blanks and one pair of
// outer quotes, and writing keeps every line it does not change. Every value written
// reads back as it was, but for line breaks and NULs, which become spaces.
class IniFile
{
public:
    static constexpr int MaxStringLength = 2047;

    // No file access happens here; the file is read at the first call that needs it.
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    // How the file was read (it is read at the first call that needs it): a file that
    // exists but could not be read whole is kept aside under a name that says so by the
    // close that replaces it. reason() says why it was not read whole.
    PlayerFile::State state();
    const QString& reason() const { return m_reason; }
    // The suffix of the name under which such a file is kept aside.
    static QString asideSuffix(PlayerFile::State state);

    QString readString(const QString& section, const QString& key, const QString& defaultValue);
    int readInteger(const QString& section, const QString& key, int defaultValue);
    bool readBool(const QString& section, const QString& key, bool defaultValue);

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    // Writes pending changes in one step: the file on disk is either the old one or
    // the complete new one (PlayerFile says how links in its place are treated).
    // Returns false when it could not be written. beforeReplacing is called as
    // PlayerFile::write says.
    bool close(const std::function<bool(quint64 identity)>& beforeReplacing = {});

    // The file's text as it will be written.
    QString text() const;

private:
    void load();
    qsizetype findSection(const QString& section) const;
    qsizetype findKey(qsizetype sectionLine, const QString& key, qsizetype* lastKeyLine = nullptr) const;
    bool readValue(const QString& section, const QString& key, QString* value);

    QString m_path;
    QStringList m_lines;
    QString m_lineEnd = QStringLiteral("\n");
    bool m_loaded = false;
    PlayerFile::State m_state = PlayerFile::State::Missing;
    QString m_reason;
    bool m_changed = false;
};
