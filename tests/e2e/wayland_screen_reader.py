"""Orca following the game as a native Wayland client of sway's headless compositor: the focused
input line said with the welcome when the window opens, the typed keys echoed, the start and the
question's word said, the word first. The accessibility bus is the same as under X11; Orca is
started beside any other Orca of the user, as in screen_reader.py, and reads nothing of an X
display but the keyboard map it asks xkbcomp for at its start, which a Wayland session without
XWayland does not have: that one call is answered by a stand-in. Runs as "nobody" when started as
root.
Usage: wayland_screen_reader.py PROGRAM DICTIONARY"""

import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from swaydesk import require, run_unprivileged  # noqa: E402

require("wayland screen reader", ("orca",))
work, (PROGRAM, DICTIONARY) = run_unprivileged([os.path.abspath(path) for path in sys.argv[1:3]])

import swaydesk  # noqa: E402
from harness import check, failures, finish, show_log, wait_for  # noqa: E402
from orca_run import prepare_orca  # noqa: E402

SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)' ?(?:\{|$)", re.MULTILINE)
desktop = swaydesk.Desktop(work)
folder = desktop.program_folder(PROGRAM, DICTIONARY)
with open(os.path.join(folder, "Settings.ini"), "w", encoding="utf-8") as settings:
    settings.write("[settings]\nottime=1\ndotime=1\ntiming=20\n")
orca_log = os.path.join(work, "orca-debug.log")


def orca_log_text():
    try:
        with open(orca_log, encoding="utf-8", errors="replace") as log:
            return log.read()
    except FileNotFoundError:
        return ""


def spoken():
    return [m.group(1) for m in SPEECH.finditer(orca_log_text())]


def start_orca(env):
    prepare_orca(env, work, orca_log, xkbcomp_stand_in=True)
    # Orca asks xkbcomp for an X display's keyboard map at its start (a stand-in answers), and
    # Orca 48 watches the keys of that display: an X server of its own stands in for the XWayland
    # that a desktop's Wayland session runs and sway's here does not.
    from harness import start_display
    env["DISPLAY"] = start_display(desktop.processes)
    out = open(os.path.join(work, "orca.log"), "w")
    return desktop.start(["orca", "--debug-file", orca_log], env=env, stdout=out, stderr=out)


try:
    orca = start_orca(dict(desktop.env))
    started = wait_for(lambda: orca.poll() is not None or "SCRIPT MANAGER" in orca_log_text(), 60)
    if not check(orca.poll() is None and bool(started), f"Orca starts beside the compositor ({orca.poll()})"):
        show_log(os.path.join(work, "orca.log"))
        raise SystemExit(finish("e2e_wayland_screen_reader"))
    Game = swaydesk.make_game_class()
    game = Game(desktop, folder)
    focused = wait_for(lambda: any("Поле ввода" in s for s in spoken()), 20)
    if not focused:
        # Orca that finished starting after the window took the focus: Tab and back, as a player.
        desktop.keyboard.press(15)
        desktop.keyboard.press(15, shift=True)
        focused = wait_for(lambda: any("Поле ввода" in s for s in spoken()), 20)
    check(bool(focused) and orca.poll() is None, "Orca says the focused input line")
    check(wait_for(lambda: sum("Добро пожаловать" in s for s in spoken()) == 1, 10) is True,
          "the welcome is heard once, with the input line")
    qt = re.search(r"in Lexiquester \(Qt (\d+)\.(\d+)", orca_log_text())
    cutting = bool(qt) and (int(qt.group(1)), int(qt.group(2))) >= (6, 8)

    version = re.search(r"(\d+)\.", subprocess.run(["orca", "--version"], capture_output=True, text=True).stdout)
    keys_by_bridge = bool(version) and int(version.group(1)) < 48
    mark = len(spoken())
    game.type("!поехали", enter=False)
    echoed = wait_for(lambda: len(spoken()) - mark >= len("!поехали"), 10 if keys_by_bridge else 3)
    if keys_by_bridge:
        # Orca 43 hears the keys through Qt's accessibility bridge, whatever the window system.
        check(echoed is True, f"the typed keys are echoed ({spoken()[mark:]})")
    else:
        # Orca 48 takes the keys from the X display or from the compositor's accessibility service,
        # which sway does not offer: measured, not required.
        print(f"note: Orca echoed {len(spoken()) - mark} of the {len('!поехали')} keys typed under sway")
    mark = len(spoken())
    before = len(game.lines())
    desktop.keyboard.enter()
    start_said = "Игра началась!" if cutting else "Поехали."
    check(wait_for(lambda: any(start_said in s for s in spoken()[mark:]), 20) is True,
          f"\"{start_said}\" is heard")
    word = game.wait_question(before)
    check(bool(word) and wait_for(lambda: any(s.lower().startswith(word.lower() + ".") for s in spoken()[mark:]),
                                  10) is True, f"the question is heard as its word first ({word})")
    check(game.stop() == 0, "\"!выход\" ends the game")
    check(orca.poll() is None, "Orca still runs")
except Exception:
    for line in spoken()[-30:]:
        print("    said: " + line)
    raise
finally:
    desktop.close(show_logs=bool(failures))
finish("e2e_wayland_screen_reader")
