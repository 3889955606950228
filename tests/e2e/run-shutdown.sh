#!/bin/sh
# Ends the real program in every way a desktop ends it, and checks what it saved.
# Usage: run-shutdown.sh PROGRAM
set -eu
here=$(dirname "$0")
python=/usr/bin/python3
for tool in Xvfb xdotool setxkbmap dbus-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "shutdown: skipped: $tool is missing, so this machine cannot provide a display (make deps installs it)"
        exit 77
    fi
done
if ! "$python" -c 'import pyatspi' 2>/dev/null; then
    echo "shutdown: skipped: Debian's python3-pyatspi is missing (make deps installs it)"
    exit 77
fi
exec "$python" "$here/shutdown.py" "$@"
