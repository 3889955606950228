#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Which encoding a dictionary file's author wrote it in, as far as its bytes tell: the
// game itself knows only UTF-8 and Windows-1251 (FileText), so a file in another
// encoding, or one that an editor read in the wrong code page and saved again, reads as
// other words than its author meant. The guess weighs each reading by how much it looks
// like Russian text: the letters' frequencies, and no capital after a small letter.
class EncodingGuess
{
public:
    enum class Encoding {
        Utf8,
        Windows1251,
        Mixed, // lines of UTF-8 and lines of Windows-1251, each read by the game as it is
        Koi8R,
        Utf16,
    };
    // The code page an editor read the file in before it saved the text again as UTF-8.
    enum class ReadAs { Nothing, Windows1251, Windows1252 };

    struct Guess
    {
        Encoding encoding = Encoding::Utf8;
        ReadAs resaved = ReadAs::Nothing;
        bool bigEndian = false; // UTF-16
        bool byteOrderMark = false; // UTF-16
        qsizetype utf8Lines = 0; // lines beyond ASCII that are valid UTF-8
        qsizetype eightBitLines = 0; // and those that are not

        // The game reads the words as its author meant them.
        bool gameReadsAsMeant() const
        {
            return resaved == ReadAs::Nothing
                && (encoding == Encoding::Utf8 || encoding == Encoding::Windows1251
                    || encoding == Encoding::Mixed);
        }
    };

    // The file's bytes, whole.
    static Guess of(QByteArrayView bytes);
    // A line's bytes (without its break) as the author meant them. For UTF-16 the file
    // is first made UTF-8 (toUtf8) and its lines are read as UTF-8.
    static QString meant(const Guess& guess, QByteArrayView line);
    // A UTF-16 file's text as UTF-8, without its byte-order mark; a lone surrogate
    // becomes U+FFFD, a last odd byte is dropped.
    static QByteArray toUtf8(const Guess& guess, QByteArrayView bytes);
    // The same in the file's own bytes, where the UTF-8 never runs ahead of the UTF-16 it
    // is made of (text of ASCII and Cyrillic does not); else as toUtf8.
    static void makeUtf8(const Guess& guess, QByteArray& bytes);

    // KOI8-R, indexed by byte.
    static const char16_t* koi8r();
    // How much the text looks like Russian: the sum over its characters beyond ASCII, in
    // natural logarithms of their frequency; other characters count as rare. The count of
    // the characters weighed is added to *weighed.
    static double russianScore(QStringView text, qsizetype* weighed);
};
