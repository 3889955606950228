#pragma once

#include <QString>
#include <QStringList>

// A profile file with the semantics of the Windows private-profile functions:
// sections and keys match without regard to case, the first of two equal
// sections or keys wins, values lose their surrounding blanks and one pair of
// outer quotes, and writing keeps every line it does not change. Every value written
// reads back as it was, but for line breaks and NULs, which become spaces.
class IniFile
{
public:
    static constexpr int MaxStringLength = 2047;
    // Larger than any settings file the game writes, by far.
    static constexpr qint64 MaximumFileSize = qint64(256) << 20;

    // No file access happens here; the file is read at the first call that needs it.
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    QString readString(const QString& section, const QString& key, const QString& defaultValue);
    int readInteger(const QString& section, const QString& key, int defaultValue);
    bool readBool(const QString& section, const QString& key, bool defaultValue);

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    // Writes pending changes in one step: the file on disk is either the old one or
    // the complete new one. Returns false when it could not be written.
    bool close();

    // The file's text as it will be written.
    QString text() const;

private:
    void load();
    void syncFolder() const;
    qsizetype findSection(const QString& section) const;
    qsizetype findKey(qsizetype sectionLine, const QString& key, qsizetype* lastKeyLine = nullptr) const;
    bool readValue(const QString& section, const QString& key, QString* value);

    QString m_path;
    QStringList m_lines;
    QString m_lineEnd = QStringLiteral("\n");
    bool m_loaded = false;
    bool m_changed = false;
};
