#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// The entries of a dictionary file as one decoded text and, per entry, where its
// line lies in that text: loading allocates once for the text and once for the
// table, however many entries the file has.
class DictionaryText
{
public:
    // Where an entry lies in the text; a dictionary holds less than 4 Gi characters.
    struct Span
    {
        quint32 start;
        quint32 length;
    };

    DictionaryText() = default;
    DictionaryText(QString text, std::vector<Span> spans);
    explicit DictionaryText(const QStringList& entries);

    qsizetype count() const { return qsizetype(m_spans.size()); }
    QStringView entry(qsizetype index) const;
    QStringList entries() const;
    // The first entry longer than the given number of characters, or -1.
    qsizetype firstEntryLongerThan(qsizetype length) const;

private:
    QString m_text;
    std::vector<Span> m_spans;
};
