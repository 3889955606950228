#pragma once

#include <atomic>
#include <cstdint>

struct DesktopSoundSettings;
struct ca_context;

// The desktop's alert sound, the system's default sound of the game: the event
// "bell-window-system" of the player's sound theme, found as the freedesktop sound theme
// rules say (its parent names such as "bell", the theme's parents, then the theme
// "freedesktop") and played by libcanberra through the sound server.
class DesktopAlert
{
public:
    enum class Outcome {
        Played,
        // The desktop has event sounds turned off: nothing is to be heard.
        Silenced,
        // No sound server answers, or no theme has the sound.
        Unavailable,
    };

    DesktopAlert() = default;
    ~DesktopAlert();
    DesktopAlert(const DesktopAlert&) = delete;
    DesktopAlert& operator=(const DesktopAlert&) = delete;

    Outcome play(const DesktopSoundSettings& settings);
    // Ends the alert if it still plays.
    void stop();

private:
    bool open();
    static void finished(ca_context* context, uint32_t id, int result, void* self);

    ca_context* m_context = nullptr;
    // Set while an alert plays, cleared by libcanberra's thread when it ends: an alert that has
    // ended is not cancelled, since the server may already have given its stream's number to
    // the next sound (PipeWire does), which the cancel would end.
    std::atomic<bool> m_playing { false };
};
