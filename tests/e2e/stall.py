"""A stalled program does not cost the player time under X11: the real program under Xvfb is
stopped (SIGSTOP) while an answer is typed and Enter pressed, and continued (SIGCONT) 0.2, 1.5 and
5 s later; the time it announces is the one from the question to the Enter key's own moment, as the
X server stamped it.

Each answer is one start of the program, with a dictionary of one word: the question comes 1000 ms
after the Enter of "!поехали", and the answer is the record that the settings file keeps in
milliseconds. Both Enters are pressed through the XTEST extension from this script, which takes
the moment before the request and after the server has answered it: the server stamps the key in
between. What the program announces beyond the time from the first Enter plus 1000 ms to the
answer's Enter is the same few milliseconds for every answer: measured on answers typed with no
stall, the stalled ones must be announced as those are, within 5 ms. Three runs.

The runs are made twice: with the accessibility bridge off, as on a desktop without assistive
technology, and with Qt's AT-SPI bridge on and this script listening to accessibility events, as a
screen reader does. The bridge then holds every key event until the accessibility registry has seen
it and hands on a copy without the event's stamp: the program gives the copy its original's stamp,
else the whole stall would count against the player.
Usage: stall.py PROGRAM"""

import ctypes
import ctypes.util
import os
import signal
import sys
import time

from harness import check, failures, finish, require, title_regex, wait_for

PROGRAM = sys.argv[1]
require("stall", ("Xvfb", "xdotool", "setxkbmap", "dbus-daemon"), accessibility=True)

import desk  # noqa: E402  (after the check: it needs pyatspi)

WORD = "cat"
DELAY = 1000  # ms from "!поехали" to the question: "От" 1, "до" 1
ANSWER_AFTER = 1.4  # s after "!поехали": the question is on the screen by then
# The stalls, with unstalled answers before and after them.
STALLS = [0, 0.2, 1.5, 5, 0]
RUNS = 3
TOLERANCE = 5  # ms
XK_Return = 0xFF0D


class Enter:
    """The Enter key pressed through XTEST from this process: returns the moment (ms of
    time.monotonic) halfway between sending the press and the server's answer to it."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError(f"cannot open the display {display}")
        self.code = self.x11.XKeysymToKeycode(self.display, XK_Return)

    def __call__(self):
        before = time.monotonic()
        self.xtst.XTestFakeKeyEvent(self.display, self.code, 1, 0)
        self.x11.XSync(self.display, 0)
        after = time.monotonic()
        self.xtst.XTestFakeKeyEvent(self.display, self.code, 0, 0)
        self.x11.XSync(self.display, 0)
        return (before + after) / 2 * 1000

    def close(self):
        self.x11.XCloseDisplay(self.display)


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


desktop = desk.Desktop()
enter = None
starts = 0
try:
    enter = Enter(desktop.env["DISPLAY"])
    dictionary = os.path.join(desktop.work, "dict")
    with open(dictionary, "wb") as f:
        f.write((WORD + "\n").encode("cp1251"))
    folder = desktop.program_folder(PROGRAM, dictionary)
    settings = os.path.join(folder, "Settings.ini")

    def answer(stall, env):
        """One start: "!поехали", the answer typed while the program is stopped for stall seconds,
        "!выход". Returns what the program announced beyond the time from the start's Enter plus
        the delay to the answer's Enter, and the announced time (ms); None when it was not judged."""
        global starts
        starts += 1
        with open(settings, "w", encoding="utf-8") as f:
            f.write("[settings]\nottime=1\ndotime=1\ntiming=59\n")
        with open(os.path.join(desktop.work, f"lexiquester-{starts}.log"), "w") as log:
            program = desktop.start([os.path.join(folder, "lexiquester")], cwd=folder, env=env, stdout=log,
                                    stderr=log)
        window = wait_for(lambda: desktop.xdo("search", "--onlyvisible", "--pid", str(program.pid),
                                              "--name", title_regex()).split(), 20)
        if not window:
            program.kill()
            return None
        desktop.xdo("windowfocus", "--sync", window[0])
        time.sleep(0.3)
        # A line before the game: the program learns from its keys how their stamps stand to its clock.
        desktop.xdo("type", "--delay", "20", "привет")
        enter()
        desktop.xdo("type", "--delay", "20", "!поехали")
        started = enter()
        time.sleep(max(0.0, started / 1000 + ANSWER_AFTER - time.monotonic()))
        if stall:
            program.send_signal(signal.SIGSTOP)
            wait_for(lambda: stopped(program.pid), 5, 0.005)
        desktop.xdo("type", "--delay", "10", WORD)
        entered = enter()
        if stall:
            time.sleep(stall)
            program.send_signal(signal.SIGCONT)
        desktop.xdo("type", "--delay", "20", "!выход")
        enter()
        if not wait_for(lambda: program.poll() is not None, 20):
            program.kill()
            return None
        announced = record(settings, len(WORD))
        if announced is None:
            return None
        return announced - (entered - started - DELAY), announced

    quiet = dict(desktop.env)
    for name in ("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "NO_AT_BRIDGE", "DBUS_SESSION_BUS_ADDRESS"):
        quiet.pop(name, None)
    for how, env in (("", quiet), ("with the accessibility bridge, ", desktop.env)):
        if how:
            # A program listening to the accessibility events, as a screen reader does.
            desk.pyatspi.Registry.registerEventListener(lambda event: None, "object:text-changed:insert")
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
                  f"({', '.join(f'{value:+.1f}' for value in base)})")
            check(abs(base[0] - base[1]) <= TOLERANCE, f"{name}: the unstalled answers agree within {TOLERANCE} ms")
            for stall, beyond, announced in rows:
                if stall:
                    check(abs(beyond - lag) <= TOLERANCE,
                          f"{name}: stopped for {stall} s, the answer is announced as {announced} ms, "
                          f"{beyond - lag:+.1f} ms from the keys' own moments")
finally:
    if enter:
        enter.close()
    desktop.close(show_logs=bool(failures) or sys.exc_info()[0] is not None)
finish("stall")
