"""A stalled program does not cost the player time under a Wayland compositor: the real program
under sway's headless compositor is stopped (SIGSTOP) while an answer is typed and Enter pressed,
and continued (SIGCONT) 0.2, 1.5 and 5 s later; the time it announces is the one from the question
to the Enter key's own moment. The keyboard is the test's own and stamps its keys with the
monotonic clock in milliseconds, as a compositor stamps the keys of a real keyboard.

Each answer is one start of the program, with a dictionary of one word: the question comes 1000 ms
(a precise timer) after the Enter of "!поехали", once its frame is on the screen, and the answer is
the record that the settings file keeps in milliseconds. What the program announces beyond the
time from that Enter plus 1000 ms to the answer's Enter is the same few milliseconds (the timer's
lateness and the frame) for every answer: measured on answers typed with no stall, the stalled
ones must be announced as those are, within 5 ms. Three runs. The output is refreshed at 1000 Hz,
so that a frame waits at most a millisecond for the compositor.

The runs are made twice: with the accessibility bridge off, as on a desktop without assistive
technology, and with Qt's AT-SPI bridge on and a program listening to accessibility events, as a
screen reader does. The bridge then holds every key event until the accessibility registry has seen
it and hands on a copy without the event's stamp (Qt 6.4): the program gives the copy its
original's stamp, else the handling's moment would stand in for the key's and the whole stall would
count against the player.
Runs as "nobody" when started as root.
Usage: wayland_stall.py PROGRAM"""

import os
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from swaydesk import require, run_unprivileged  # noqa: E402

require("wayland stall")
work, (PROGRAM,) = run_unprivileged([os.path.abspath(sys.argv[1])])

import swaydesk  # noqa: E402
import wlinput  # noqa: E402
from harness import check, failures, finish, wait_for  # noqa: E402

WORD = "кот"
DELAY = 1000  # ms from "!поехали" to the question: "От" 1, "до" 1
ANSWER_AFTER = 1.4  # s after "!поехали": the question is on the screen by then
# The stalls, with unstalled answers before and after them.
STALLS = [0, 0.2, 1.5, 5, 0]
RUNS = 3
TOLERANCE = 5  # ms


def stopped(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0] == "T"


def record(path, length):
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            if key == str(length) and value.isdigit() and value != "99999500":
                return int(value) // 500
    return None


desktop = swaydesk.Desktop(work, refresh=1000)
keyboard = desktop.keyboard
folder = desktop.program_folder(PROGRAM, None)
with open(os.path.join(folder, "dic", "dict"), "wb") as f:
    f.write((WORD + "\n").encode("cp1251"))
settings = os.path.join(folder, "Settings.ini")
starts = 0


def answer(stall, env):
    """One start: "!поехали", the answer typed while the program is stopped for stall seconds,
    "!выход". Returns what the program announced beyond the time from the start's Enter plus
    the delay to the answer's Enter, and the announced time (ms); None when it was not judged."""
    global starts
    starts += 1
    with open(settings, "w", encoding="utf-8") as f:
        f.write("[settings]\nottime=1\ndotime=1\ntiming=59\n")
    with open(os.path.join(work, f"lexiquester-{starts}.log"), "w") as log:
        program = desktop.start([os.path.join(folder, "lexiquester")], cwd=work, stdout=log, stderr=log, env=env)
    if not wait_for(lambda: (desktop.window(program.pid) or {}).get("focused"), 20):
        return None
    # A line before the game: the program learns from its keys how their stamps stand to its clock.
    keyboard.type("привет")
    keyboard.enter()
    keyboard.type("!поехали")
    started = wlinput.now_ms()
    keyboard.enter(stamp=started)
    time.sleep(max(0.0, started / 1000 + ANSWER_AFTER - time.monotonic()))
    if stall:
        program.send_signal(signal.SIGSTOP)
        wait_for(lambda: stopped(program.pid), 5, 0.005)
    keyboard.type(WORD, delay=0.01)
    entered = wlinput.now_ms()
    keyboard.enter(stamp=entered)
    if stall:
        time.sleep(stall)
        program.send_signal(signal.SIGCONT)
    keyboard.type("!выход")
    keyboard.enter()
    if not wait_for(lambda: program.poll() is not None, 20):
        program.kill()
        return None
    announced = record(settings, len(WORD))
    if announced is None:
        return None
    return announced - (entered - started - DELAY), announced


try:
    quiet = swaydesk.wayland_env(desktop)
    for name in ("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "NO_AT_BRIDGE"):
        quiet.pop(name, None)
    variants = [("", quiet), ("with the accessibility bridge, ", swaydesk.wayland_env(desktop))]
    for how, env in variants:
        if how:
            # A program listening to the accessibility events, as a screen reader does.
            import pyatspi
            pyatspi.Registry.registerEventListener(lambda event: None, "object:text-changed:insert")
        for run in range(1, RUNS + 1):
            name = f"{how}run {run}"
            rows = []
            for stall in STALLS:
                result = answer(stall, env)
                if not check(result is not None, f"{name}: the answer after a stall of {stall} s is judged and stored"):
                    break
                rows.append((stall, *result))
            if len(rows) != len(STALLS):
                continue
            base = [beyond for stall, beyond, _ in rows if stall == 0]
            lag = sum(base) / len(base)
            print(f"     {name}: announced {lag:+.1f} ms beyond the keys' moments and the delay, with no stall "
                  f"({', '.join(f'{value:+d}' for value in base)})")
            check(abs(base[0] - base[1]) <= TOLERANCE, f"{name}: the unstalled answers agree within {TOLERANCE} ms")
            for stall, beyond, announced in rows:
                if stall:
                    check(abs(beyond - lag) <= TOLERANCE,
                          f"{name}: stopped for {stall} s, the answer is announced as {announced} ms, "
                          f"{beyond - lag:+.1f} ms from the keys' own moments")
finally:
    desktop.close(show_logs=bool(failures) or sys.exc_info()[0] is not None)
finish("wayland stall")
