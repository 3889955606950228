"""What the player hears: the real program on a desktop with a sound server (PulseAudio, and
PipeWire's PulseAudio server where the machine has both) whose null sink's monitor is recorded.
Each test sound is a sine of its own frequency, so the recording tells which cue played and for
how long: every cue heard whole however short, the desktop's alert for an empty slot and for an
unplayable file (the player's sound theme, and silence where event sounds are off), silence
where no cue is due, and the record cue after the correct-word cue.

Usage: sound.py PROGRAM DICTIONARY [SERVER ROUND]"""

import os
import re
import shutil
import subprocess
import sys

from harness import require  # noqa: E402

require("sound test", ("Xvfb", "xdotool", "setxkbmap", "dbus-daemon", "pactl", "pacat", "parecord"),
        accessibility=True)
import pyatspi  # noqa: E402

from desk import Desktop, Game, available_sound_servers, find  # noqa: E402
from harness import check, failures, finish, skip, wait_for  # noqa: E402
from sounds import Monitor, RATE, write_tone  # noqa: E402

PROGRAM, DICTIONARY = sys.argv[1], sys.argv[2]
BOT = " <Lexiquester> "
AMPLITUDE = 0.5

# The slots' sounds as players choose them: (slot, caption, seconds, frequency, rate, channels, width).
CUES = [
    (1, "Верно введенное слово:", 0.6, 480, 48000, 2, 2),
    (2, "Неверно введенное слово:", 0.12, 800, 44100, 2, 2),
    (3, "Рекорд:", 0.08, 1200, 22050, 1, 1),
]
ALERT_FREQUENCY, ALERT_SECONDS = 1600, 0.15


def settings_file(folder, sounds, records=None):
    lines = ["[settings]"] + [f"sound{slot}={path}" for slot, path in sounds.items()]
    for length, value in (records or {}).items():
        lines.append(f"{length}={value}")
    with open(os.path.join(folder, "Settings.ini"), "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


def impossible_rate_wav(path, rate):
    """A valid 16-bit PCM WAV whose header claims a sample rate no sound has."""
    import struct
    data = b"\x00\x10" * 200
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack(
        "<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16) + b"data" + struct.pack("<I", len(data))
    with open(path, "wb") as out:
        out.write(header + data)
    return path


def press(game, caption):
    button = find(game.app, pyatspi.ROLE_PUSH_BUTTON, "Проиграть: " + caption)
    if check(button is not None, f"the play button of \"{caption}\" is found"):
        button.queryAction().doAction(0)


def private_theme(desktop, name, frequency, seconds):
    """A sound theme of the player's own, whose alert is a sine: only "bell", so that the
    event "bell-window-system" reaches it through the theme rules' fallback."""
    folder = os.path.join(desktop.home, ".local/share/sounds", name)
    os.makedirs(os.path.join(folder, "stereo"), exist_ok=True)
    with open(os.path.join(folder, "index.theme"), "w") as index:
        index.write(f"[Sound Theme]\nName={name}\nInherits=freedesktop\nDirectories=stereo\n\n"
                    "[stereo]\nOutputProfile=stereo\n")
    write_tone(os.path.join(folder, "stereo", "bell.wav"), seconds, frequency, rate=44100, channels=2)


def play_round(server):
    print(f"--- sound server: {server}")
    desktop = Desktop(sound=server)
    monitor = None
    try:
        if not check(desktop.sound_server == server, f"{server} runs with a null sink"):
            return
        folder = desktop.program_folder(PROGRAM, DICTIONARY)
        files = {}
        for slot, caption, seconds, frequency, rate, channels, width in CUES:
            files[slot] = write_tone(os.path.join(desktop.work, f"cue{slot}.wav"), seconds, frequency, rate,
                                     channels, width, AMPLITUDE)
        settings_file(folder, files)
        monitor = Monitor(desktop)
        game = Game(desktop, folder)

        # Each slot's play button: the file heard from its first frame to its last.
        for slot, caption, seconds, frequency, *_ in CUES:
            start = monitor.now()
            press(game, caption)
            heard = monitor.wait_heard(start, frequency, AMPLITUDE, seconds)
            check(heard >= 0.9 * seconds, f"{server}: slot {slot}'s {seconds} s sound is heard whole ({heard:.3f} s)")

        # Chatter before the game starts and a line typed while paused sound nothing.
        start = monitor.now()
        game.say("привет")
        check(monitor.wait_for_time(start, 0.8), "the timeline runs on")
        check(monitor.loud_seconds(start, 0.05) == 0, f"{server}: chatter before the game is silent")

        # The first answer sets a record: the correct-word cue, then the record cue cuts it short.
        before = len(game.lines())
        game.say("!поехали")
        word = game.wait_question(before)
        check(bool(word), "a question is asked")
        start = monitor.now()
        game.say(word, lambda added: any("Общие очки" in line for line in added))
        heard = monitor.wait_heard(start, 1200, AMPLITUDE, 0.08)
        check(heard >= 0.9 * 0.08, f"{server}: the record cue is heard whole ({heard:.3f} s)")
        _, record_at = monitor.heard(start, 1200, AMPLITUDE)
        if record_at is not None:
            later = start + record_at + 200
            check(monitor.heard(later, 480, AMPLITUDE)[0] == 0,
                  f"{server}: the correct-word cue stops where the record cue starts")

        # A wrong line while the game runs: the wrong-word cue.
        start = monitor.now()
        game.say("опечатка", 2)
        heard = monitor.wait_heard(start, 800, AMPLITUDE, 0.12)
        check(heard >= 0.9 * 0.12, f"{server}: the wrong-word cue is heard whole ({heard:.3f} s)")

        # Paused: a typed line is echoed but sounds nothing.
        game.say("!пауза")
        start = monitor.now()
        game.say("опечатка")
        check(monitor.wait_for_time(start, 0.8), "the timeline runs on")
        check(monitor.loud_seconds(start, 0.05) == 0, f"{server}: a line typed while paused is silent")
        check(game.stop() == 0, "the game ends")
    finally:
        if monitor:
            monitor.close()
        desktop.close(show_logs=bool(failures) or sys.exc_info()[0] is not None)


def alert_round(server, how):
    """The desktop's alert for an empty slot and for unplayable files, with the player's theme
    chosen through the desktop's settings ("xsettings", "gsettings"), event sounds turned off
    ("off"), or nothing chosen at all ("default": the freedesktop theme's own bell)."""
    print(f"--- sound server: {server}, the alert with {how}")
    desktop = Desktop(sound=server)
    monitor = None
    try:
        if not check(desktop.sound_server == server, f"{server} runs with a null sink"):
            return
        env = desktop.env
        if how in ("xsettings", "off"):
            private_theme(desktop, "lexitest", ALERT_FREQUENCY, ALERT_SECONDS)
            config = os.path.join(desktop.work, "xsettingsd.conf")
            with open(config, "w") as out:
                out.write('Net/SoundThemeName "lexitest"\n')
                out.write(f"Net/EnableEventSounds {0 if how == 'off' else 1}\n")
            desktop.start(["xsettingsd", "-c", config], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(lambda: "_XSETTINGS_S0" in subprocess.run(
                ["xprop", "-root"], env=env, capture_output=True, text=True).stdout or
                subprocess.run(["xdotool", "search", "--classname", "xsettingsd"], env=env,
                               capture_output=True).returncode == 0, 5)
        elif how == "gsettings":
            private_theme(desktop, "lexitest", ALERT_FREQUENCY, ALERT_SECONDS)
            keyfile = os.path.join(env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
            os.makedirs(keyfile, exist_ok=True)
            with open(os.path.join(keyfile, "keyfile"), "w") as out:
                out.write("[org/gnome/desktop/sound]\ntheme-name='lexitest'\nevent-sounds=true\n")
            env["GSETTINGS_BACKEND"] = "keyfile"
        folder = desktop.program_folder(PROGRAM, DICTIONARY)
        unplayable = impossible_rate_wav(os.path.join(desktop.work, "1hz.wav"), 1)
        settings_file(folder, {1: "", 2: unplayable, 3: os.path.join(desktop.work, "missing.wav")})
        monitor = Monitor(desktop)
        reference = None
        if how == "default":
            # The theme's alert as paplay plays it on the same sink: what the game must match.
            bell = "/usr/share/sounds/freedesktop/stereo/bell.oga"
            if check(os.path.isfile(bell), "the freedesktop sound theme is installed"):
                start = monitor.now()
                subprocess.run(["paplay", "-d", "e2e", bell], env=env, check=True)
                monitor.wait_for_time(start, 0.6)
                reference = monitor.loud_seconds(start, 0.05)
                check(reference > 0, f"paplay's alert is heard ({reference:.3f} s)")
        game = Game(desktop, folder)
        for caption in ("Верно введенное слово:", "Неверно введенное слово:", "Рекорд:"):
            start = monitor.now()
            press(game, caption)
            if how in ("xsettings", "gsettings"):
                heard = monitor.wait_heard(start, ALERT_FREQUENCY, AMPLITUDE, ALERT_SECONDS)
                check(heard >= 0.9 * ALERT_SECONDS,
                      f"{server}, {how}: \"{caption}\" sounds the player's theme's alert whole ({heard:.3f} s)")
            elif how == "default":
                check(wait_for(lambda: monitor.loud_seconds(start, 0.05) > 0, 5) and
                      monitor.wait_for_time(start, 0.6),
                      f"{server}: \"{caption}\" sounds the freedesktop theme's alert")
                heard = monitor.loud_seconds(start, 0.05)
                check(reference is not None and heard >= 0.9 * reference,
                      f"{server}: the freedesktop alert is heard as long as from paplay "
                      f"({heard:.3f} s against {reference or 0:.3f} s above -26 dB)")
            else:
                check(monitor.wait_for_time(start, 0.8), "the timeline runs on")
                check(monitor.loud_seconds(start, 0.02) == 0,
                      f"{server}: with event sounds off \"{caption}\" stays quiet")
        # The unplayable file as the correct-word and the wrong-word sound: an answer, then a
        # wrong line; the program goes on.
        settings_ok = game.process.poll() is None
        check(settings_ok, "the program still runs")
        before = len(game.lines())
        game.say("!поехали")
        word = game.wait_question(before)
        if check(bool(word), "a question is asked"):
            game.say(word, lambda added: any("Общие очки" in line for line in added))
            game.say("опечатка", 2)
        check(game.process.poll() is None, f"{server}, {how}: a 1 Hz sound file does not end the program")
        check(game.stop() == 0, "the game ends")
    finally:
        if monitor:
            monitor.close()
        desktop.close(show_logs=bool(failures) or sys.exc_info()[0] is not None)


def long_tone(path, seconds, frequency, rate=48000, channels=2):
    """A 16-bit sine WAV of many seconds, one second's samples repeated (a whole number of periods)."""
    import math
    import struct
    import wave
    second = b"".join(struct.pack("<h", int(round(AMPLITUDE * 32767 * math.sin(2 * math.pi * frequency * i / rate))))
                      * channels for i in range(rate))
    with wave.open(path, "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(2)
        out.setframerate(rate)
        for _ in range(int(seconds)):
            out.writeframes(second)
    return path


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return None


def long_round(server):
    """Three cues of ten minutes, the longest a cue may be: the start does not wait for them and
    holds none of them; one plays from its file as it goes, in a few MiB, until the next cue cuts it.
    A FIFO, /dev/zero and a folder as the sounds: the start does not wait either, and each plays
    the default sound."""
    import time
    print(f"--- sound server: {server}, long cues and files that are no sounds")
    desktop = Desktop(sound=server)
    monitor = None
    try:
        if not check(desktop.sound_server == server, f"{server} runs with a null sink"):
            return
        folder = desktop.program_folder(PROGRAM, DICTIONARY)
        settings_file(folder, {})
        monitor = Monitor(desktop)

        def started():
            start = time.monotonic()
            game = Game(desktop, folder)
            return game, time.monotonic() - start

        game, plain = started()
        plain_kib = resident_kib(game.process.pid)
        check(game.stop() == 0, "the game without sounds ends")

        frequencies = (440, 660, 880)
        files = {slot: long_tone(os.path.join(desktop.work, f"long{slot}.wav"), 600, frequencies[slot - 1])
                 for slot in (1, 2, 3)}
        settings_file(folder, files)
        game, long = started()
        check(long < plain + 1.0, f"three ten-minute cues do not hold up the start ({long:.2f} s against {plain:.2f} s)")
        start = monitor.now()
        press(game, CUES[0][1])
        check(monitor.wait_for_time(start, 4.0), "the timeline runs on")
        heard, _ = monitor.heard(start, 440, AMPLITUDE)
        check(heard > 3.0, f"{server}: the ten-minute cue plays on from its file ({heard:.2f} s of 4 s)")
        grown = resident_kib(game.process.pid) - plain_kib
        # Decoded whole, one such cue would hold 220 MiB of samples; the sound stack itself is a few MiB.
        check(grown < 48 * 1024, f"{server}: playing it costs the game {grown // 1024} MiB, not the cue's size")
        start = monitor.now()
        press(game, CUES[1][1])
        check(monitor.wait_for_time(start, 1.0), "the timeline runs on")
        check(monitor.heard(start + RATE // 2, 440, AMPLITUDE)[0] == 0 and
              monitor.heard(start, 660, AMPLITUDE)[0] > 0.3, f"{server}: the next cue cuts the long one")
        check(game.stop() == 0, "the game with long cues ends")

        # What is no sound file: each plays the default sound, the freedesktop theme's bell.
        fifo = os.path.join(desktop.work, "pipe.wav")
        os.mkfifo(fifo)
        writer = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)
        try:
            settings_file(folder, {1: fifo, 2: "/dev/zero", 3: desktop.work})
            game, odd = started()
            check(odd < plain + 1.0, f"a FIFO, a device and a folder as sounds do not hold up the start ({odd:.2f} s)")
            for slot, caption, *_ in CUES:
                start = monitor.now()
                press(game, caption)
                check(wait_for(lambda: monitor.loud_seconds(start, 0.05) > 0, 5) is True,
                      f"{server}: \"{caption}\" with no sound file plays the default sound")
                monitor.wait_for_time(start, 0.6)
            check(game.stop() == 0, "the game with files that are no sounds ends")
        finally:
            os.close(writer)
    finally:
        if monitor:
            monitor.close()
        desktop.close(show_logs=bool(failures) or sys.exc_info()[0] is not None)


def server_processes(desktop):
    """The processes of the desktop's sound server: what a stopped server is made of."""
    names = ("pulseaudio",) if desktop.sound_server == "pulseaudio" else ("pipewire", "pipewire-pulse")
    return [process for process in desktop.processes
            if process.poll() is None and os.path.basename(str(process.args[0])) in names]


def points_saved(folder):
    with open(os.path.join(folder, "Settings.ini"), encoding="utf-8", errors="replace") as stored:
        found = re.search(r"^och=(\d+)", stored.read(), re.M)
    return int(found.group(1)) if found else None


def stopped_round(server, alert):
    """A sound server that stops answering (SIGSTOP) costs the game nothing: answers, wrong
    lines and time-outs go on at once, the cues that could not play are dropped (none is heard
    when the server wakes up), the next cue is heard, and SIGTERM ends the game within a second
    with its points saved while the server is stopped. With alert, the slots are empty, as for
    a new player: every cue is the desktop's alert (the player's theme, through GSettings)."""
    import signal
    import time
    print(f"--- sound server: {server}, stopped, {'the alert' if alert else 'chosen sounds'}")
    desktop = Desktop(sound=server)
    monitor = None
    stopped = []

    def stop_server():
        stopped.extend(server_processes(desktop))
        for process in stopped:
            os.kill(process.pid, signal.SIGSTOP)

    def continue_server():
        for process in stopped:
            os.kill(process.pid, signal.SIGCONT)
        stopped.clear()

    try:
        if not check(desktop.sound_server == server, f"{server} runs with a null sink"):
            return
        folder = desktop.program_folder(PROGRAM, DICTIONARY)
        files = {}
        for slot, caption, seconds, frequency, rate, channels, width in CUES:
            files[slot] = write_tone(os.path.join(desktop.work, f"cue{slot}.wav"), seconds, frequency, rate,
                                     channels, width, AMPLITUDE)
        tones = [(1200, 0.08), (800, 0.12)]
        if alert:
            files = {1: "", 2: "", 3: ""}
            tones = [(ALERT_FREQUENCY, ALERT_SECONDS)] * 2
            private_theme(desktop, "lexitest", ALERT_FREQUENCY, ALERT_SECONDS)
            keyfile = os.path.join(desktop.env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
            os.makedirs(keyfile, exist_ok=True)
            with open(os.path.join(keyfile, "keyfile"), "w") as out:
                out.write("[org/gnome/desktop/sound]\ntheme-name='lexitest'\nevent-sounds=true\n")
            desktop.env["GSETTINGS_BACKEND"] = "keyfile"
        frequencies = {frequency for frequency, _ in tones} | {cue[3] for cue in CUES}
        settings_file(folder, files)
        with open(os.path.join(folder, "Settings.ini"), "a", encoding="utf-8") as out:
            out.write("ottime=1\ndotime=1\ntiming=4\n")
        monitor = Monitor(desktop)
        game = Game(desktop, folder)
        xdo = desktop.xdo

        def timed_enter(text, done):
            """Types the text, presses Enter and returns the seconds until done(added lines)."""
            before = len(game.lines())
            game.type(text, enter=False)
            start = time.monotonic()
            xdo("key", "Return")
            if not wait_for(lambda: done(game.bodies()[before:]), 5, 0.005):
                return None
            return time.monotonic() - start

        before = len(game.lines())
        game.say("!поехали")
        word = game.wait_question(before)
        check(bool(word), "a question is asked")
        start = monitor.now()
        game.say(word, lambda added: any("Общие очки" in line for line in added))
        heard = monitor.wait_heard(start, tones[0][0], AMPLITUDE, tones[0][1])
        check(heard > 0, f"{server}: before the stop the cues are heard")

        stop_server()
        check(bool(stopped), f"{server}: the server is stopped")
        before = len(game.lines())
        word = game.wait_question(before)
        if check(bool(word), "a question is asked while the server is stopped"):
            took = timed_enter(word, lambda added: any("Общие очки" in line for line in added))
            check(took is not None and took < 0.2,
                  f"{server} stopped: the verdict of a correct answer is in the chat within 200 ms "
                  f"({(took or 0) * 1000:.0f} ms)")
        took = timed_enter("опечатка", lambda added: any("опечатка" in line for line in added))
        check(took is not None and took < 0.2,
              f"{server} stopped: a wrong line is echoed within 200 ms ({(took or 0) * 1000:.0f} ms)")
        # A question left unanswered runs out and the next one comes, on time.
        before = len(game.lines())
        first = game.wait_question(before)
        asked = len(game.lines())
        second = game.wait_question(asked, timeout=10)
        check(bool(first) and bool(second), f"{server} stopped: an unanswered question is replaced")
        points = int(re.search(r"Общие очки: (\d+)", "\n".join(game.bodies())).group(1)) \
            if "Общие очки" in game.text() else None

        continue_server()
        # The cues dropped while it was stopped are not played now that it is back.
        woke = monitor.now()
        check(monitor.wait_for_time(woke, 1.5), "the timeline runs on after the server is back")
        stale = sum(monitor.heard(woke, frequency, AMPLITUDE)[0] for frequency in frequencies)
        check(stale == 0, f"{server}: no cue dropped while it was stopped is heard later ({stale:.3f} s)")
        # The next cue is heard.
        start = monitor.now()
        game.say("опечатка", 2)
        heard = monitor.wait_heard(start, tones[1][0], AMPLITUDE, tones[1][1])
        check(heard >= 0.9 * tones[1][1],
              f"{server}: after the server is back the next cue is heard ({heard:.3f} s)")

        # Stopped again: SIGTERM still ends the game at once, with the points saved.
        stop_server()
        start = time.monotonic()
        game.process.send_signal(signal.SIGTERM)
        try:
            status = game.process.wait(5)
        except subprocess.TimeoutExpired:
            status = None
        took = time.monotonic() - start
        check(status is not None and took < 1.0,
              f"{server} stopped: SIGTERM ends the game within a second ({took:.2f} s)")
        saved = points_saved(folder)
        check(points is not None and saved is not None and saved >= points,
              f"{server} stopped: the points are saved ({saved} of at least {points})")
        # The other ways of ending, each in a game started while the server is still stopped.
        for how in ("SIGINT", "SIGHUP", "!выход"):
            game = Game(desktop, folder)
            before = len(game.lines())
            game.say("!поехали")
            word = game.wait_question(before)
            if word:
                game.say(word, lambda added: any("Общие очки" in line for line in added))
            shown = re.findall(r"Общие очки: (\d+)", "\n".join(game.bodies()))
            start = time.monotonic()
            if how.startswith("SIG"):
                game.process.send_signal(getattr(signal, how))
            else:
                game.type(how)
            try:
                status = game.process.wait(5)
            except subprocess.TimeoutExpired:
                status = None
            took = time.monotonic() - start
            check(status is not None and took < 1.0,
                  f"{server} stopped: {how} ends the game within a second ({took:.2f} s)")
            saved = points_saved(folder)
            check(bool(shown) and saved == int(shown[-1]),
                  f"{server} stopped: {how} saves the points ({saved}, shown {shown[-1] if shown else None})")
    finally:
        continue_server()
        if monitor:
            monitor.close()
        desktop.close(show_logs=bool(failures) or sys.exc_info()[0] is not None)


def main():
    servers = available_sound_servers()
    if not servers:
        skip("sound test: skipped: no sound server (pulseaudio, or pipewire-pulse with wireplumber) and pactl")
    only = os.environ.get("E2E_SOUND_SERVER")
    # Each round on a desktop of its own, in a process of its own: the accessibility library
    # keeps the bus it first reached.
    failed = []
    for server in [only] if only else servers:
        for how in ("cues", "xsettings", "gsettings", "off", "default", "stopped", "stopped-alert", "long"):
            if subprocess.run([sys.executable, __file__, PROGRAM, DICTIONARY, server, how]).returncode != 0:
                failed.append(f"{server} {how}")
    print("sound test: " + (f"failed: {', '.join(failed)}" if failed else "all rounds passed"))
    sys.exit(1 if failed else 0)


if len(sys.argv) > 4:
    server, how = sys.argv[3], sys.argv[4]
    if how == "cues":
        play_round(server)
    elif how == "long":
        long_round(server)
    elif how.startswith("stopped"):
        stopped_round(server, alert=how == "stopped-alert")
    else:
        alert_round(server, how)
    finish(f"sound test ({server}, {how})")
else:
    main()
