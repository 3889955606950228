"""The test desktop's sound server as the end-to-end tests listen to it."""

import subprocess
import threading

from harness import wait_for


def streams(desktop):
    """The playback streams on the server now, one line each."""
    return subprocess.run(["pactl", "list", "short", "sink-inputs"], env=desktop.env, capture_output=True,
                          text=True).stdout.strip()


class StreamWatch:
    """The server's events, read as they come from the moment it is made: a cue such as the
    desktop's alert is short, and a look at the streams afterwards could come too late."""

    def __init__(self, desktop):
        self.events = []
        watcher = desktop.start(["pactl", "subscribe"], stdout=subprocess.PIPE, text=True)
        threading.Thread(target=lambda: self.events.extend(watcher.stdout), daemon=True).start()
        # Listening once the server lists it among its clients, beside the listing itself.
        wait_for(lambda: subprocess.run(["pactl", "list", "short", "clients"], env=desktop.env,
                                        capture_output=True, text=True).stdout.count("pactl") >= 2, 5)

    def started(self, timeout=10):
        """Whether a playback stream has been created since the watch began."""
        return wait_for(lambda: any("'new' on sink-input" in event for event in self.events), timeout)
