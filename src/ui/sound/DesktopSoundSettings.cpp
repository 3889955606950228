/*
 * Fills in the desktop's sound theme and its event sound switch from one of two places. The X
 * settings manager is asked first, with xcb requests that wait for their replies, and GNOME's
 * settings only when that fails. Both readers write into a structure that already holds the
 * defaults, so a theme name that is missing or empty leaves the default one in place.
 */
#include "ui/sound/DesktopSoundSettings.h"

#include "ui/sound/XSettingsBlock.h"

#include <gio/gio.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// Waits for the server's answer. The 0 has the server create a name it does not know yet, so
// XCB_ATOM_NONE here means that the request failed. xcb allocates replies with malloc, hence free
// as the deleter.
xcb_atom_t atom(xcb_connection_t* connection, const QByteArray& name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

bool DesktopSoundSettings::readXSettings(DesktopSoundSettings& settings, xcb_connection_t* connection)
{
    if (!connection || xcb_connection_has_error(connection))
        return false;
    // The manager of the first screen owns the selection _XSETTINGS_S0.
    const xcb_atom_t selection = atom(connection, QByteArrayLiteral("_XSETTINGS_S0"));
    const xcb_atom_t property = atom(connection, QByteArrayLiteral("_XSETTINGS_SETTINGS"));
    if (selection == XCB_ATOM_NONE || property == XCB_ATOM_NONE)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr),
        &std::free);
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return false;
    // The block is a few kilobytes; a megabyte is more than any manager publishes.
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, owner->owner, property, property, 0, 1 << 18), nullptr),
        &std::free);
    // The length asked for counts 4-byte units: 1 << 18 of them is 262144 * 4 = 1048576 bytes. A
    // property that is not set comes back with format 0 and stops here.
    if (!reply || reply->format != 8)
        return false;
    const QByteArray bytes(static_cast<const char*>(xcb_get_property_value(reply.get())),
        xcb_get_property_value_length(reply.get()));
    const QHash<QByteArray, QVariant> values = XSettingsBlock::parse(bytes);
    const QVariant theme = values.value(QByteArrayLiteral("Net/SoundThemeName"));
    if (theme.typeId() == QMetaType::QByteArray && !theme.toByteArray().isEmpty())
        settings.themeName = QString::fromUtf8(theme.toByteArray());
    const QVariant enabled = values.value(QByteArrayLiteral("Net/EnableEventSounds"));
    if (enabled.typeId() == QMetaType::Int)
        settings.eventSounds = enabled.toInt() != 0;
    // A manager that published its block is the source even if it named neither setting; GNOME's
    // settings are then not asked.
    settings.source = Source::XSettings;
    return true;
}

bool DesktopSoundSettings::readGSettings(DesktopSoundSettings& settings, GSettingsBackend* backend)
{
    // Without the schema, GSettings would end the program: it is looked up first.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.sound", TRUE);
    if (!schema)
        return false;
    // Reading a key the schema lacks would end the program too, so both must be there before
    // either is read.
    const bool complete = g_settings_schema_has_key(schema, "theme-name")
        && g_settings_schema_has_key(schema, "event-sounds");
    if (complete) {
        GSettings* gsettings = g_settings_new_full(schema, backend, nullptr);
        gchar* theme = g_settings_get_string(gsettings, "theme-name");
        if (theme && *theme)
            settings.themeName = QString::fromUtf8(theme);
        g_free(theme);
        settings.eventSounds = g_settings_get_boolean(gsettings, "event-sounds");
        g_object_unref(gsettings);
        settings.source = Source::GSettings;
    }
    g_settings_schema_unref(schema);
    return complete;
}

DesktopSoundSettings DesktopSoundSettings::read(xcb_connection_t* connection)
{
    DesktopSoundSettings settings;
    // A failed X read returns before it writes anything, so GNOME's reader starts from untouched
    // defaults; if it fails too, they are the answer.
    if (!readXSettings(settings, connection))
        readGSettings(settings);
    return settings;
}
