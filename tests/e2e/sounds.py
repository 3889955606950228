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


# What is heard: the sink's monitor recorded as one timeline, and each test sound a sine of a
# frequency of its own, found in 25 ms frames with a Goertzel filter.
RATE = 8000
FRAME = 200  # samples: 25 ms at 8 kHz, so frequencies 40 Hz apart are told apart
HOP = 50  # frames overlap: each counts for 6.25 ms, so that where a sound falls among them matters little
FULL_SCALE = 32767


def write_tone(path, seconds, frequency, rate=44100, channels=2, width=2, amplitude=0.5):
    """A sine WAV file: width 1 (8-bit unsigned), 2 (16-bit) or 3 (24-bit)."""
    import math
    import struct
    import wave
    frames = int(round(seconds * rate))
    data = bytearray()
    for i in range(frames):
        value = amplitude * math.sin(2 * math.pi * frequency * i / rate)
        if width == 1:
            sample = bytes([int(round(value * 127)) + 128])
        elif width == 2:
            sample = struct.pack("<h", int(round(value * 32767)))
        else:
            sample = struct.pack("<i", int(round(value * 8388607)))[:3]
        data += sample * channels
    with wave.open(path, "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(width)
        out.setframerate(rate)
        out.writeframes(bytes(data))
    return path


def tone_amplitude(samples, frequency):
    """The amplitude (in full-scale units) of the sine of the frequency in a frame of samples."""
    import math
    n = len(samples)
    if n == 0:
        return 0.0
    coefficient = 2 * math.cos(2 * math.pi * frequency / RATE)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + coefficient * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - coefficient * s1 * s2
    return 2 * math.sqrt(max(power, 0.0)) / n / FULL_SCALE


def rms(samples):
    import math
    return math.sqrt(sum(x * x for x in samples) / len(samples)) / FULL_SCALE if samples else 0.0


class Monitor:
    """Records the null sink's monitor for as long as it lives. A silent stream keeps the sink
    running, so that the recording is one timeline with time flowing at the sink's pace."""

    def __init__(self, desktop, sink="e2e"):
        import array
        self.samples = array.array("h")
        self._lock = threading.Lock()
        self.silence = desktop.start(["pacat", "--playback", "-d", sink, "--raw", "--rate=8000", "--channels=1",
                                      "--format=s16le", "--latency-msec=20", "/dev/zero"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.recorder = desktop.start(["parecord", "-d", sink + ".monitor", "--raw", f"--rate={RATE}",
                                       "--channels=1", "--format=s16le", "--latency-msec=10"],
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        threading.Thread(target=self._read, daemon=True).start()
        if not wait_for(lambda: len(self.samples) > RATE // 4, 10):
            raise RuntimeError("the sink's monitor records nothing")

    def _read(self):
        import array
        pending = b""
        while True:
            chunk = self.recorder.stdout.read1(4096) if hasattr(self.recorder.stdout, "read1") else \
                self.recorder.stdout.read(4096)
            if not chunk:
                return
            pending += chunk
            whole = len(pending) // 2 * 2
            block = array.array("h")
            block.frombytes(pending[:whole])
            pending = pending[whole:]
            with self._lock:
                self.samples.extend(block)

    def now(self):
        """The position in the timeline now, in samples."""
        with self._lock:
            return len(self.samples)

    def since(self, start, end=None):
        with self._lock:
            return list(self.samples[start:end])

    def wait_for_time(self, start, seconds, timeout=20):
        """Waits until the timeline holds the given seconds after start."""
        return wait_for(lambda: self.now() >= start + int(seconds * RATE), timeout, 0.02)

    def frames(self, start, end=None):
        """25 ms frames every 6.25 ms."""
        samples = self.since(start, end)
        return [samples[i:i + FRAME] for i in range(0, len(samples) - FRAME + 1, HOP)]

    def heard(self, start, frequency, amplitude, end=None):
        """(seconds heard, sample offset from start of the first frame heard or None) of a sine of the
        frequency and the file's amplitude: each frame counts its 6.25 ms by the part of the amplitude it
        carries, so that a frame the sound only partly fills counts in part."""
        total = 0.0
        first = None
        for index, frame in enumerate(self.frames(start, end)):
            found = tone_amplitude(frame, frequency) / amplitude
            if found > 0.1:
                total += min(1.0, found) * HOP / RATE
                if first is None:
                    first = index * HOP
        return total, first

    def loud_seconds(self, start, level, end=None):
        """Seconds of 25 ms frames whose level (RMS in full-scale units) is above level."""
        return sum(HOP / RATE for frame in self.frames(start, end) if rms(frame) > level)

    def wait_heard(self, start, frequency, amplitude, seconds, timeout=10):
        """Waits until the sine has been heard and has then been absent for a quarter of a second
        (or the timeout); returns the seconds heard."""
        def over():
            total, first = self.heard(start, frequency, amplitude)
            if first is None:
                return False
            tail = self.since(max(start, self.now() - RATE // 4))
            ended = len(tail) >= RATE // 4 and all(
                tone_amplitude(tail[i:i + FRAME], frequency) / amplitude < 0.1
                for i in range(0, len(tail) - FRAME + 1, FRAME))
            return ended or total >= seconds * 1.5
        wait_for(over, timeout, 0.05)
        return self.heard(start, frequency, amplitude)[0]

    def close(self):
        for process in (self.recorder, self.silence):
            if process.poll() is None:
                process.terminate()
