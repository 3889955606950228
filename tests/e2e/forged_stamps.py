"""Keys with stamps of someone else's choosing bend no answer: the real program under Xvfb
is sent key events by XSendEvent (tests/tools/send_key.py), stamped ahead of or behind the
X server's time, among the player's own keys typed with xdotool; and a word typed while the
program is stopped before its question is on screen sets no record.
Usage: forged_stamps.py PROGRAM"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from harness import check, finish, start_display, stop_all, wait_for, title_regex, skip

PROGRAM = sys.argv[1]
SEND_KEY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "send_key.py")
for tool in ("Xvfb", "xdotool", "setxkbmap"):
    if shutil.which(tool) is None:
        skip(f"forged_stamps: skipped: {tool} is missing (make deps installs it)")
# The question comes one second after "!поехали"; its first frame within this many seconds
# after that (a generous bound: the frame takes a few milliseconds).
FRAME = 0.6
NO_RECORD = 199999

processes = []  # the round's program
desktop = []  # the display, for every round


def play(name, moves):
    """Starts the program on a one-word dictionary ("cat"), starts the game, runs moves(xdo,
    window, program, started) and quits; returns the stored record for 3 letters and the
    points total."""
    work = tempfile.mkdtemp(prefix="lexiquester-forged-")
    try:
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        env["XDG_RUNTIME_DIR"] = os.path.join(work, "runtime")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        game = os.path.join(work, "game")
        os.makedirs(os.path.join(game, "dic"))
        shutil.copy2(PROGRAM, os.path.join(game, "lexiquester"))
        with open(os.path.join(game, "dic", "dict"), "wb") as f:
            f.write(b"cat\n")
        with open(os.path.join(game, "Settings.ini"), "w", encoding="utf-8") as f:
            f.write("[settings]\nottime=1\ndotime=1\ntiming=59\n")

        def xdo(*args):
            return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True)

        log = open(os.path.join(work, "game.log"), "w")
        program = subprocess.Popen([os.path.join(game, "lexiquester")], cwd=game, env=env, stdout=log, stderr=log)
        processes.append(program)
        window = wait_for(lambda: xdo("search", "--onlyvisible", "--name", title_regex()).stdout.split(), 20)
        if not check(bool(window), f"{name}: the window appears"):
            return None, None
        window = window[0]
        xdo("windowfocus", "--sync", window)
        time.sleep(0.5)
        xdo("type", "--delay", "20", "!поехали")
        xdo("key", "Return")
        started = time.monotonic()
        moves(xdo, window, program, started, env)
        time.sleep(0.5)
        xdo("type", "--delay", "20", "!выход")
        xdo("key", "Return")
        check(wait_for(lambda: program.poll() is not None, 10), f"{name}: the program closes on !выход")
        with open(os.path.join(game, "Settings.ini"), encoding="utf-8", errors="replace") as f:
            stored = dict(line.strip().split("=", 1) for line in f if "=" in line)
        return int(stored.get("3", "99999500")) // 500, int(stored.get("och", "0"))
    finally:
        stop_all(processes)
        processes.clear()
        shutil.rmtree(work, ignore_errors=True)


def forge(env, window, keysym, offset):
    sent = subprocess.run([sys.executable, SEND_KEY, window, keysym, str(offset)], env=env,
                          capture_output=True, text=True)
    print(f"     {keysym}: {sent.stdout.strip() or sent.stderr.strip()}")


def sleep_until(moment):
    time.sleep(max(0.0, moment - time.monotonic()))


try:
    display = start_display(desktop)
    subprocess.run(["setxkbmap", "-layout", "us,ru"], env=dict(os.environ, DISPLAY=display), check=False)
    rounds = {}

    # A stray Shift stamped 10 s ahead while the word is typed 11 s after the question: the
    # answer is the player's own 12 s, not 2 s.
    def stray_shift(xdo, window, program, started, env):
        sleep_until(started + 1.0 + 11.0)
        xdo("type", "--delay", "20", "ca")
        forge(env, window, "Shift_L", 10_000)
        xdo("type", "--delay", "20", "t")
        sleep_until(started + 1.0 + 12.0)
        rounds["stray_shift"] = time.monotonic() - started
        xdo("key", "Return")

    # An Enter the player did not press, stamped 2.9 s behind, 3 s after the question: the
    # answer is its handling's 3 s, not 0.1 s.
    def forged_enter(xdo, window, program, started, env):
        sleep_until(started + 1.0 + 2.8)
        xdo("type", "--delay", "20", "cat")
        sleep_until(started + 1.0 + 3.0)
        rounds["forged_enter"] = time.monotonic() - started
        forge(env, window, "Return", -2_900)

    # The program stopped before its question reached the screen; the word typed in the
    # meantime: whatever it counts as, it sets no record.
    def typed_ahead(xdo, window, program, started, env):
        time.sleep(0.1)
        program.send_signal(signal.SIGSTOP)
        sleep_until(started + 0.5)
        xdo("type", "--delay", "10", "cat")
        xdo("key", "Return")
        sleep_until(started + 2.0)
        program.send_signal(signal.SIGCONT)
        time.sleep(1.0)

    # Played on the one display, a fresh program each.
    record, points = play("a stray Shift", stray_shift)
    if record is not None:
        least = (rounds["stray_shift"] - 1.0 - FRAME) * 1000
        most = (rounds["stray_shift"] - 1.0) * 1000 + 200
        print(f"     a stray Shift: answered in {record} ms; the Enter went down {least:.0f} to {most:.0f} ms "
              f"after the question")
        check(points == 4 and least <= record <= most, "a stray Shift stamped 10 s ahead bends no answer")
    record, points = play("a forged Enter", forged_enter)
    if record is not None:
        least = (rounds["forged_enter"] - 1.0 - FRAME) * 1000
        print(f"     a forged Enter: answered in {record} ms; it was sent at least {least:.0f} ms after the question")
        check(points == 4 and least <= record, "an Enter stamped 2.9 s behind is timed when it was handled")
    record, points = play("typed ahead", typed_ahead)
    if record is not None:
        print(f"     typed ahead: record {record if record != NO_RECORD else 'none'}, points {points}")
        check(record == NO_RECORD, "a word typed before its question was on screen sets no record")
finally:
    stop_all(processes)
    stop_all(desktop)
finish("forged_stamps")
