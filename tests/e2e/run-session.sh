#!/bin/sh
# Runs an end-to-end script in its own session bus, where the program and the script
# meet on the accessibility bus. Usage: run-session.sh SCRIPT [ARGUMENT...]
set -eu
python=/usr/bin/python3

for tool in Xvfb xdotool setxkbmap dbus-run-session; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "e2e: skipped: $tool is missing, so this machine cannot provide a display (make deps installs it)"
        exit 77
    fi
done
if ! "$python" -c 'import pyatspi' 2>/dev/null; then
    echo "e2e: skipped: Debian's python3-pyatspi is missing (make deps installs it)"
    exit 77
fi
exec dbus-run-session -- "$python" "$@"
