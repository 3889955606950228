#pragma once

// What the program sets in its own environment before Qt starts, so that Qt and the libraries
// below it find what they need without speaking up or starting anything that outlives the game.
namespace ProcessEnvironment {

// Qt reads and writes text in the locale's encoding and expects it to be UTF-8; in another one
// (the C locale of a bare session, a KOI8-R one) Qt switches the character type to UTF-8 itself
// and says so in English on standard error, before any line of the program's own. The program
// makes the same switch first: LC_CTYPE (LC_ALL where that is set) becomes the UTF-8 variant of
// the locale, or C.UTF-8 where that variant is not installed. Nothing changes in a UTF-8 locale
// or where no UTF-8 locale exists.
void useUtf8Locale();

// Without a session bus (no DBUS_SESSION_BUS_ADDRESS, no bus socket in $XDG_RUNTIME_DIR), the
// D-Bus libraries start one of their own with dbus-launch at the first use (Qt's platform
// integration and accessibility, GIO), and that bus stays behind after the game has ended. The
// program says that there is no bus instead: nothing of the game needs one, and a session that
// has one is left as it is.
void keepWithoutSessionBus();

} // namespace ProcessEnvironment
