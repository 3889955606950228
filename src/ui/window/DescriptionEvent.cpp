/*
 * Puts a changed description into a hand-built D-Bus signal and sends it over a connection that is
 * already open under a given name. The local struct carries the sender's bus name and path, and
 * its two stream operators let QtDBus marshal it inside the message.
 */
#include "ui/window/DescriptionEvent.h"

#include <QAccessible>
#include <QWidget>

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

} // namespace

bool DescriptionEvent::send(QWidget& widget, const QString& text, const QString& connectionName)
{
    // This only looks up a connection by name and opens none; an unknown name gives one that is
    // not connected, so the call returns false.
    const QDBusConnection bus(connectionName);
    QAccessibleInterface* const interface = QAccessible::queryAccessibleInterface(&widget);
    if (!bus.isConnected() || !interface)
        return false;
    // QtDBus must know the type before a message carries it; the static does that once.
    static const QMetaType registered = qDBusRegisterMetaType<AtSpiReference>();
    Q_UNUSED(registered);
    const QString path
        = QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(interface));
    QDBusMessage signal = QDBusMessage::createSignal(
        path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
    // The QDBusVariant wrapper makes the text travel as a variant, not as a plain string.
    signal << QStringLiteral("accessible-description") << 0 << 0 << QVariant::fromValue(QDBusVariant(text))
           << QVariant::fromValue(AtSpiReference {
                  bus.baseService(), QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root")) });
    return bus.send(signal);
}
