#!/bin/sh
# Runs one end-to-end script on a desktop of its own, once the tools it needs are there;
# without them it skips (exit 77) and says what is missing, unless the run requires them
# (LEXIQUESTER_E2E_REQUIRED, set by .ci/run): then it fails.
# Usage: run-desktop-script.sh SCRIPT.py ARGUMENTS...
set -eu
here=$(dirname "$0")
python=/usr/bin/python3
script=$1
shift

missing() {
    if [ -n "${LEXIQUESTER_E2E_REQUIRED:-}" ]; then
        echo "FAIL $1 (required by this run)"
        exit 1
    fi
    echo "$1"
    exit 77
}

for tool in Xvfb xdotool setxkbmap dbus-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        missing "e2e: skipped: $tool is missing, so this machine cannot provide a display (make deps installs it)"
    fi
done
if ! "$python" -c 'import pyatspi' 2>/dev/null; then
    missing "e2e: skipped: Debian's python3-pyatspi is missing (make deps installs it)"
fi
# Each script starts its own session bus, so that the accessibility bus it brings up is this run's alone.
exec "$python" "$here/$script" "$@"
