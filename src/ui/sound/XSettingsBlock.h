#pragma once

#include <QByteArray>
#include <QHash>
#include <QVariant>

// The settings a desktop's settings manager publishes on the X display (the property
// _XSETTINGS_SETTINGS of the owner of _XSETTINGS_S<screen>), decoded from the property's
// bytes: integers as int, strings as QByteArray (UTF-8), colours as a list of four
// numbers. A block that ends early keeps the settings read before it ends.
class XSettingsBlock
{
public:
    static QHash<QByteArray, QVariant> parse(const QByteArray& bytes);
};
