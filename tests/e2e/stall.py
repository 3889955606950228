"""A stalled window does not cost the player time: the real program under Xvfb is
stopped while the answer is typed, and the time it announces is the player's own.
Usage: stall.py PROGRAM"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from harness import check, finish, start_display, stop_all, wait_for, title_regex, skip

PROGRAM = sys.argv[1]
for tool in ("Xvfb", "xdotool", "setxkbmap"):
    if shutil.which(tool) is None:
        skip(f"stall: skipped: {tool} is missing (make deps installs it)")
# Seconds the program is stopped with the answer waiting for it: longer than a second,
# as a swap storm or a suspended laptop lid stalls it; the keys typed before the stall
# have taught the program how the X server's clock stands to its own.
STALL = 1.5

work = tempfile.mkdtemp(prefix="lexiquester-stall-")
processes = []
try:
    display = start_display(processes)
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    env["XDG_RUNTIME_DIR"] = os.path.join(work, "runtime")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    game = os.path.join(work, "game")
    os.makedirs(os.path.join(game, "dic"))
    shutil.copy2(PROGRAM, os.path.join(game, "lexiquester"))
    # One word, so that every question asks it; a question exactly one second after the start.
    with open(os.path.join(game, "dic", "dict"), "wb") as f:
        f.write(b"cat\n")
    with open(os.path.join(game, "Settings.ini"), "w", encoding="utf-8") as f:
        f.write("[settings]\nottime=1\ndotime=1\ntiming=59\n")
    xdo = lambda *args: subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True)
    subprocess.run(["setxkbmap", "-layout", "us,ru"], env=env, check=False)
    log = open(os.path.join(work, "game.log"), "w")
    program = subprocess.Popen([os.path.join(game, "lexiquester")], cwd=game, env=env, stdout=log, stderr=log)
    processes.append(program)
    window = wait_for(lambda: xdo("search", "--onlyvisible", "--name", title_regex()).stdout.split(), 20)
    check(bool(window), "the window appears")
    window = window[0]
    xdo("windowfocus", "--sync", window)
    time.sleep(0.5)
    xdo("type", "--delay", "20", "!поехали")
    xdo("key", "Return")
    started = time.monotonic()
    # The question comes one second after the start; the answer goes in a second later,
    # while the program is stopped, and waits there for STALL seconds.
    time.sleep(2.0)
    program.send_signal(signal.SIGSTOP)
    typed = time.monotonic()
    xdo("type", "--delay", "10", "cat")
    xdo("key", "Return")
    entered = time.monotonic()
    time.sleep(STALL)
    program.send_signal(signal.SIGCONT)
    time.sleep(0.5)
    xdo("type", "--delay", "20", "!выход")
    xdo("key", "Return")
    check(wait_for(lambda: program.poll() is not None, 10), "the program closes on !выход")
    with open(os.path.join(game, "Settings.ini"), encoding="utf-8", errors="replace") as f:
        stored = dict(line.strip().split("=", 1) for line in f if "=" in line)
    record = int(stored.get("3", "99999500")) // 500
    # At most the time from the question's start to the Enter key: the start came one
    # second after "!поехали" at the earliest.
    longest = (entered - started - 1.0) * 1000
    print(f"     announced {record} ms; the key went down at most {longest:.0f} ms after the question; "
          f"the program was stopped for {STALL * 1000:.0f} ms")
    check(0 < record <= longest + 100, "the stall does not show in the answer's time")
finally:
    stop_all(processes)
    shutil.rmtree(work, ignore_errors=True)
finish("stall")
