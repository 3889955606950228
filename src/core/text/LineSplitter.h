#pragma once

#include <QList>
#include <QStringList>
#include <QStringView>

// Text files of the game (dictionaries, the settings file) hold one item per line.
// A line ends at CR, LF or CR LF, whatever the file mixes; a final line break adds
// no empty line after it.
class LineSplitter
{
public:
    // Calls lineFound(QStringView line) for each line, in order, copying nothing.
    template <typename LineFound> static void forEachLine(QStringView text, LineFound&& lineFound)
    {
        const qsizetype size = text.size();
        const QChar* data = text.data();
        qsizetype begin = 0;
        qsizetype i = 0;
        while (i < size) {
            const QChar c = data[i];
            if (c == u'\r' || c == u'\n') {
                lineFound(QStringView(data + begin, i - begin));
                if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
                    ++i;
                begin = ++i;
            } else {
                ++i;
            }
        }
        if (begin < size)
            lineFound(QStringView(data + begin, size - begin));
    }

    static QStringList split(QStringView text)
    {
        QStringList lines;
        forEachLine(text, [&lines](QStringView line) { lines.append(line.toString()); });
        return lines;
    }
};
