#pragma once

#include "core/dictionary/EncodingGuess.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// What a dictionary file holds that the game would read otherwise than its author
// meant. The file is read as the game reads it (DictionaryFile: the same lines) and
// never written; its encoding is named as it is (EncodingGuess), and where the game
// would misread it, what the game does and the one-line fix are said, and the words are
// checked as the author meant them. Every text is the player's, in Russian, and holds no
// control character: each is shown as <U+XXXX>.
//
// Memory follows the distinct words, not the lines: findings of one kind are kept for
// the first KeptPerKind lines and counted after that.
class DictionaryCheck
{
public:
    static constexpr int LongestWord = 50; // the longest word with a record slot
    static constexpr qsizetype KeptPerKind = 20;

    using Encoding = EncodingGuess::Encoding;
    enum class Kind {
        Unreadable,
        FileEncoding,
        Hunspell,
        EmptyDictionary,
        Nul,
        OtherEncodingLine,
        TooLongLine,
        InvalidByte,
        ControlCharacter,
        EmptyLine,
        AsteriskFirst,
        BlankWord,
        EmptyExplanation,
        SpaceAround,
        LatinInRussian,
        RussianInLatin,
        Untypable,
        Tab,
        TooLongWord,
        Duplicate,
    };
    static constexpr int KindCount = int(Kind::Duplicate) + 1;

    struct Finding
    {
        qsizetype line = 0; // from 1; 0 for the file as a whole
        QString text;
        QString fix; // the one-line fix, where there is one
        Kind kind = Kind::FileEncoding;
    };
    struct Report
    {
        QString path;
        bool readable = true;
        Encoding encoding = Encoding::Utf8;
        EncodingGuess::Guess guess;
        qsizetype entries = 0; // as the author meant them
        qsizetype gameEntries = 0; // as the game reads them
        QList<Finding> findings; // the first KeptPerKind of each kind, by line
        std::array<qsizetype, KindCount> counts {}; // all of each kind

        qsizetype findingCount() const;
    };

    // The file's bytes as the game would load them from the path.
    static Report check(const QString& path, QByteArray bytes);
    // Reads the file as the game does; an unreadable one is a report with its reason.
    static Report checkFile(const QString& path);
    // The report as the player reads it, one line a finding.
    static QString describe(const Report& report);
    // The text with every control character (and every other one that changes how a
    // terminal shows what follows: format characters, line separators, lone surrogates)
    // written as <U+XXXX>.
    static QString visible(QStringView text);

    // The command: each file named, or else every file of the folder. Writes the reports
    // to standard output and returns the exit status: 0 nothing found, 1 something found.
    static int run(const QStringList& files, const QString& folder);
    // The dictionary folder the game in that program folder (no separator at its end) reads; before a shared
    // install's first start, the shipped one it will be copied from.
    static QString playerFolder(const QString& programFolder);
};
