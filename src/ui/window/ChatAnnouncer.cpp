#include "ui/window/ChatAnnouncer.h"

#include "core/chat/ChatWriter.h"

#include <QAccessible>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

// The application's root as AT-SPI names the sender of an event: its bus name and path.
struct AtSpiReference
{
    QString service;
    QDBusObjectPath path;
};

} // namespace

Q_DECLARE_METATYPE(AtSpiReference)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const AtSpiReference& reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, AtSpiReference& reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

// The description's change event as AT-SPI defines it, the new text as its value, sent
// on the accessibility bus connection of Qt's own bridge, from the path it gives the
// widget. Qt 6.4's bridge sends the same event with the object in place of the text,
// which Orca cannot speak. False where no bridge is connected.
bool sendDescriptionChange(QWidget& widget, const QString& text)
{
    const QDBusConnection bus(QStringLiteral("a11y"));
    QAccessibleInterface* const interface = QAccessible::queryAccessibleInterface(&widget);
    if (!bus.isConnected() || !interface)
        return false;
    static const QMetaType registered = qDBusRegisterMetaType<AtSpiReference>();
    Q_UNUSED(registered);
    const QString path
        = QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(interface));
    QDBusMessage signal = QDBusMessage::createSignal(
        path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
    signal << QStringLiteral("accessible-description") << 0 << 0 << QVariant::fromValue(QDBusVariant(text))
           << QVariant::fromValue(AtSpiReference {
                  bus.baseService(), QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root")) });
    return bus.send(signal);
}

} // namespace
#endif

ChatAnnouncer::ChatAnnouncer(ChatView& transcript, QWidget& inputLine, QObject* parent)
    : QObject(parent)
    , m_transcript(transcript)
    , m_inputLine(inputLine)
{
}

void ChatAnnouncer::appendLine(const ChatLine& line)
{
    m_transcript.appendLine(line);
    take(line);
    Q_EMIT lineWritten();
}

void ChatAnnouncer::appendLines(const QList<ChatLine>& lines)
{
    m_transcript.appendLines(lines);
    for (const ChatLine& line : lines)
        take(line);
    Q_EMIT lineWritten();
}

QString ChatAnnouncer::spokenText(const ChatLine& line)
{
    // "[hh:nn:ss] <Lexiquester> " before the body of a bot line.
    constexpr qsizetype BotHeader = 10 + 2 + ChatWriter::BotNameLength + 2;
    QString text;
    if (!line.hasHeader())
        text = line.text;
    else if (line.nameLength == ChatWriter::BotNameLength)
        text = line.text.mid(BotHeader);
    text = text.simplified();
    // A ruler, or nothing at all, says nothing.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        return QString();
    return text;
}

void ChatAnnouncer::announce(const QString& text)
{
    if (text.isEmpty())
        return;
    if (m_pending.isEmpty())
        QTimer::singleShot(0, this, &ChatAnnouncer::flush);
    m_pending.append(text);
}

void ChatAnnouncer::take(const ChatLine& line)
{
    announce(spokenText(line));
}

void ChatAnnouncer::flush()
{
    if (m_pending.isEmpty())
        return;
    // The lines of one event as one text: a verdict with its explanation and its points,
    // a question's header with its word. Each line ends as a sentence so it is read as one.
    QStringList sentences;
    for (QString& line : m_pending) {
        if (line.back().isLetterOrNumber() || line.back() == u')' || line.back() == u'"')
            line += u'.';
        sentences.append(line);
    }
    m_pending.clear();
    const QString text = sentences.join(u' ');
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Qt's own announcement, which its bridges hand to the screen reader as such.
    QAccessibleAnnouncementEvent event(&m_inputLine, text);
    QAccessible::updateAccessibility(&event);
#else
    m_inputLine.setAccessibleDescription(text);
    if (QAccessible::isActive())
        sendDescriptionChange(m_inputLine, text);
    m_inputLine.setAccessibleDescription(QString());
#endif
    Q_EMIT announced(text);
}
