#!/bin/sh
# Plays the real program in a real X window, as a player and a screen reader would.
# Usage: run-e2e.sh PROGRAM DICTIONARY [SCREENSHOT]
exec "$(dirname "$0")/run-desktop-script.sh" play.py "$@"
