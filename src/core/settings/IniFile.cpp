#include "core/settings/IniFile.h"

#include "core/text/FileText.h"
#include "core/text/LineSplitter.h"
#include "core/text/WholeNumber.h"

namespace {

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

// The section name of a "[name]" line, blanks inside the brackets ignored.
bool sectionName(const QString& line, QStringView* name)
{
    const QStringView text = trimBlanks(line);
    if (!text.startsWith(u'['))
        return false;
    qsizetype close = text.indexOf(u']');
    if (close < 0)
        close = text.size();
    *name = trimBlanks(text.mid(1, close - 1));
    return true;
}

// The key and raw value of a "key=value" line; comment lines and lines without "=" hold none.
bool keyLine(const QString& line, QStringView* key, QStringView* value)
{
    const QStringView text(line);
    if (trimBlanks(text).startsWith(u';'))
        return false;
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return false;
    *key = trimBlanks(text.left(equals));
    if (value)
        *value = trimBlanks(text.mid(equals + 1));
    return true;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// A value as it is written after "key=". A value is one line: a line break would
// start a line of its own (a key of someone else's choosing) and a NUL would end the
// file's text, so each becomes a space, the way a single-line field shows it. Outer
// blanks and outer quotes, which reading takes off, are kept inside one pair of quotes.
QString storedValue(const QString& value)
{
    QString stored = value;
    for (QChar& c : stored) {
        if (c == u'\r' || c == u'\n' || c == QChar::Null)
            c = u' ';
    }
    if (!stored.isEmpty()
        && (isBlank(stored.front()) || isBlank(stored.back()) || isQuote(stored.front())
            || isQuote(stored.back())))
        return u'"' + stored + u'"';
    return stored;
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
}

void IniFile::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    // What cannot be read gives its keys their defaults; what is no regular file (a FIFO
    // left in its place) must not hold the start-up for ever.
    PlayerFile::Contents contents = PlayerFile::read(m_path);
    m_state = contents.state;
    m_reason = contents.reason;
    const QString text = FileText::decode(std::move(contents.bytes));
    if (text.contains(QStringLiteral("\r\n")))
        m_lineEnd = QStringLiteral("\r\n");
    m_lines = LineSplitter::split(text);
}

qsizetype IniFile::findSection(const QString& section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        QStringView name;
        if (sectionName(m_lines[i], &name) && sameName(name, section))
            return i;
    }
    return -1;
}

qsizetype IniFile::findKey(qsizetype sectionLine, const QString& key, qsizetype* lastKeyLine) const
{
    if (lastKeyLine)
        *lastKeyLine = sectionLine;
    for (qsizetype i = sectionLine + 1; i < m_lines.size(); ++i) {
        QStringView name;
        if (sectionName(m_lines[i], &name))
            break;
        QStringView lineKey;
        if (!keyLine(m_lines[i], &lineKey, nullptr))
            continue;
        if (lastKeyLine)
            *lastKeyLine = i;
        if (sameName(lineKey, key))
            return i;
    }
    return -1;
}

bool IniFile::readValue(const QString& section, const QString& key, QString* value)
{
    load();
    const qsizetype sectionLine = findSection(section);
    if (sectionLine < 0)
        return false;
    const qsizetype line = findKey(sectionLine, key);
    if (line < 0)
        return false;
    QStringView lineKey, raw;
    keyLine(m_lines[line], &lineKey, &raw);
    if (raw.size() >= 2 && (raw.front() == u'"' || raw.front() == u'\'') && raw.back() == raw.front())
        raw = raw.mid(1, raw.size() - 2);
    *value = raw.left(MaxStringLength).toString();
    return true;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue)
{
    QString value;
    return readValue(section, key, &value) ? value : defaultValue;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue)
{
    QString value;
    if (!readValue(section, key, &value))
        return defaultValue;
    return WholeNumber::parse(value).value_or(defaultValue);
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue)
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    load();
    m_changed = true;
    const QString line = key + u'=' + storedValue(value);
    const qsizetype sectionLine = findSection(section);
    if (sectionLine < 0) {
        m_lines.append(u'[' + section + u']');
        m_lines.append(line);
        return;
    }
    qsizetype lastKeyLine;
    const qsizetype keyAt = findKey(sectionLine, key, &lastKeyLine);
    if (keyAt >= 0)
        m_lines[keyAt] = line;
    else
        m_lines.insert(lastKeyLine + 1, line);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString IniFile::text() const
{
    QString text;
    for (const QString& line : m_lines)
        text += line + m_lineEnd;
    return text;
}

PlayerFile::State IniFile::state()
{
    load();
    return m_state;
}

QString IniFile::asideSuffix(PlayerFile::State state)
{
    return state == PlayerFile::State::Partial ? QStringLiteral(".partly-read")
                                               : QStringLiteral(".unreadable");
}

bool IniFile::close(const std::function<bool(quint64 identity)>& beforeReplacing)
{
    if (!m_changed)
        return true;
    // What was not read whole is the player's and is not replaced: it goes aside.
    const bool keep = m_state == PlayerFile::State::Partial || m_state == PlayerFile::State::Unreadable;
    if (!PlayerFile::write(m_path, text().toUtf8(), keep ? asideSuffix(m_state) : QString(), beforeReplacing))
        return false;
    m_changed = false;
    m_state = PlayerFile::State::Complete;
    return true;
}
