#include "core/dictionary/DictionaryText.h"

DictionaryText::DictionaryText(QString text, std::vector<Span> spans)
    : m_text(std::move(text))
    , m_spans(std::move(spans))
{
}

DictionaryText::DictionaryText(const QStringList& entries)
{
    qsizetype size = 0;
    for (const QString& entry : entries)
        size += entry.size();
    m_text.reserve(size);
    m_spans.reserve(size_t(entries.size()));
    for (const QString& entry : entries) {
        m_spans.push_back({ quint32(m_text.size()), quint32(entry.size()) });
        m_text += entry;
    }
}

QStringView DictionaryText::entry(qsizetype index) const
{
    const Span& span = m_spans.at(size_t(index));
    return QStringView(m_text).sliced(qsizetype(span.start), qsizetype(span.length));
}

QStringList DictionaryText::entries() const
{
    QStringList list;
    list.reserve(count());
    for (qsizetype i = 0; i < count(); ++i)
        list.append(entry(i).toString());
    return list;
}

qsizetype DictionaryText::firstEntryLongerThan(qsizetype length) const
{
    for (size_t i = 0; i < m_spans.size(); ++i) {
        if (qsizetype(m_spans[i].length) > length)
            return qsizetype(i);
    }
    return -1;
}
