#include "ui/sound/DesktopAlert.h"

#include "ui/sound/DesktopSoundSettings.h"

#include <canberra.h>

namespace {
constexpr uint32_t AlertId = 1;
}

DesktopAlert::~DesktopAlert()
{
    if (m_context)
        ca_context_destroy(m_context);
}

bool DesktopAlert::open()
{
    if (m_context)
        return true;
    if (ca_context_create(&m_context) != CA_SUCCESS) {
        m_context = nullptr;
        return false;
    }
    // The sound server alone: where none answers, the caller rings the window system's bell.
    ca_context_set_driver(m_context, "pulse");
    ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Lexiquester", CA_PROP_APPLICATION_ID,
        "lexiquester", CA_PROP_APPLICATION_ICON_NAME, "lexiquester", nullptr);
    if (ca_context_open(m_context) != CA_SUCCESS) {
        // Opened again at the next alert: the server may have started meanwhile.
        ca_context_destroy(m_context);
        m_context = nullptr;
        return false;
    }
    return true;
}

DesktopAlert::Outcome DesktopAlert::play(const DesktopSoundSettings& settings)
{
    if (!settings.eventSounds)
        return Outcome::Silenced;
    if (!open())
        return Outcome::Unavailable;
    stop();
    const QByteArray theme = settings.themeName.toUtf8();
    ca_proplist* properties = nullptr;
    if (ca_proplist_create(&properties) != CA_SUCCESS)
        return Outcome::Unavailable;
    ca_proplist_sets(properties, CA_PROP_EVENT_ID, "bell-window-system");
    ca_proplist_sets(properties, CA_PROP_EVENT_DESCRIPTION, "Lexiquester");
    ca_proplist_sets(properties, CA_PROP_CANBERRA_XDG_THEME_NAME, theme.constData());
    // Streamed, not cached in the server: a stream can be ended when the next cue starts.
    ca_proplist_sets(properties, CA_PROP_CANBERRA_CACHE_CONTROL, "volatile");
    m_playing = true;
    const int result = ca_context_play_full(m_context, AlertId, properties, &DesktopAlert::finished, this);
    ca_proplist_destroy(properties);
    if (result != CA_SUCCESS)
        m_playing = false;
    switch (result) {
    case CA_SUCCESS:
        return Outcome::Played;
    case CA_ERROR_DISABLED:
        return Outcome::Silenced;
    case CA_ERROR_NOTFOUND:
        return Outcome::Unavailable;
    default:
        // The connection may have gone: the next alert opens it again.
        ca_context_destroy(m_context);
        m_context = nullptr;
        return Outcome::Unavailable;
    }
}

void DesktopAlert::stop()
{
    if (m_context && m_playing.exchange(false))
        ca_context_cancel(m_context, AlertId);
}

void DesktopAlert::finished(ca_context*, uint32_t, int, void* self)
{
    static_cast<DesktopAlert*>(self)->m_playing = false;
}
