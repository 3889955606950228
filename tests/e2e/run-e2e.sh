#!/bin/sh
# Plays the real program in a real X window, as a player and a screen reader would.
# Usage: run-e2e.sh PROGRAM DICTIONARY [SCREENSHOT]
set -eu
here=$(dirname "$0")
python=/usr/bin/python3

for tool in Xvfb xdotool setxkbmap dbus-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "e2e: skipped: $tool is missing, so this machine cannot provide a display (make deps installs it)"
        exit 77
    fi
done
if ! "$python" -c 'import pyatspi' 2>/dev/null; then
    echo "e2e: skipped: Debian's python3-pyatspi is missing (make deps installs it)"
    exit 77
fi
# play.py starts its own session bus, so that the accessibility bus it brings up is this run's alone.
exec "$python" "$here/play.py" "$@"
