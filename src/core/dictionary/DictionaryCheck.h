#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What a dictionary file holds that the game would read otherwise than its author
// meant. The file is read exactly as the game reads it (DictionaryFile: the same
// decoding and the same lines) and never written. Every text is the player's, in Russian.
class DictionaryCheck
{
public:
    static constexpr int LongestWord = 50; // the longest word with a record slot

    enum class Encoding { Utf8, Windows1251, Mixed };
    struct Finding
    {
        qsizetype line = 0; // from 1; 0 for the file as a whole
        QString text;
    };
    struct Report
    {
        QString path;
        bool readable = true;
        Encoding encoding = Encoding::Utf8;
        qsizetype utf8Lines = 0; // lines beyond ASCII in each encoding
        qsizetype windows1251Lines = 0;
        qsizetype entries = 0;
        QList<Finding> findings;
    };

    // The file's bytes as the game would load them from the path.
    static Report check(const QString& path, const QByteArray& bytes);
    // Reads the file as the game does; an unreadable one is a report with its reason.
    static Report checkFile(const QString& path);
    // The report as the player reads it, one line a finding.
    static QString describe(const Report& report);

    // The command: each file named, or else every file of the folder. Writes the reports
    // to standard output and returns the exit status: 0 nothing found, 1 something found.
    static int run(const QStringList& files, const QString& folder);
    // The dictionary folder the game in that program folder (no separator at its end) reads; before a shared
    // install's first start, the shipped one it will be copied from.
    static QString playerFolder(const QString& programFolder);
};
