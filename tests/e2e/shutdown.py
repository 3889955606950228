"""However the game is ended, it ends through its own shutdown and saves: a termination signal
(a logout, a shutdown, Ctrl+C, a closed terminal) after a correct answer, and the window manager's
close button. A save that cannot be written (a read-only program folder, a full disk) keeps its
message box until the player answers it, leaves the old file as it was, and the program ends then."""

import os
import shutil
import signal
import subprocess
import sys

import pyatspi

from desk import Desktop, Game, find
from harness import check, failures, finish, wait_for

PROGRAM = sys.argv[1]
BOT = " <Lexiquester> "
# Questions one second after the start; a word of three letters answered at the first try gives
# 3 + 1 points.
SEED = "[settings]\nottime=1\ndotime=1\noch={points}\n"
WORD = "кот"

window_manager = "openbox" if shutil.which("openbox") and shutil.which("wmctrl") else None
desktop = Desktop(window_manager=window_manager)
mounts = []


def program_folder(name, points):
    dictionary = os.path.join(desktop.work, "words")
    with open(dictionary, "w", encoding="utf-8") as f:
        f.write(WORD + "\n")
    folder = desktop.program_folder(PROGRAM, dictionary, name)
    with open(os.path.join(folder, "Settings.ini"), "w", encoding="utf-8") as f:
        f.write(SEED.format(points=points))
    return folder


def stored(folder):
    with open(os.path.join(folder, "Settings.ini"), "rb") as f:
        return f.read()


def points_in(folder):
    for line in stored(folder).decode("utf-8").splitlines():
        if line.startswith("och="):
            return int(line[4:])
    return None


def answer_one(g):
    """Starts the game and answers its first question; the score line shows the new total."""
    start_at = len(g.lines())
    g.say("!поехали")
    word = g.wait_question(start_at)
    added = g.say(word or WORD, lambda lines: bool(lines) and lines[-1].startswith(BOT + "Общие очки: "))
    return bool(added) and added[-1].startswith(BOT + "Общие очки: ")


def ended(g):
    try:
        return g.process.wait(20)
    except subprocess.TimeoutExpired:
        return None


def message_box(g, text):
    return find(g.app, pyatspi.ROLE_LABEL, lambda name: name.startswith(text))


def unwritable(kind, folder):
    """Makes the program folder refuse the save, as root too; None where this run cannot."""
    if kind == "read-only folder":
        if os.geteuid() != 0:
            os.chmod(folder, 0o555)
            return folder
        commands = [["mount", "--bind", folder, folder], ["mount", "-o", "remount,ro,bind", folder]]
    else:
        if os.geteuid() != 0:
            return None
        # A tmpfs that holds the program folder and not a byte more.
        size = sum(os.path.getsize(os.path.join(root, name)) for root, _, names in os.walk(folder) for name in names)
        full = folder + "-full"
        os.makedirs(full)
        commands = [["mount", "-t", "tmpfs", "-o", f"size={size + 64 * 1024}", "tmpfs", full]]
    for command in commands:
        if subprocess.run(command, capture_output=True).returncode != 0:
            return None
        mounts.append(command[-1])
    if kind == "full disk":
        subprocess.run(["cp", "-a", folder + "/.", full], check=True)
        with open(os.path.join(full, "filler"), "wb") as filler:
            try:
                while True:
                    filler.write(b"\0" * 65536)
                    filler.flush()
            except OSError:
                pass
        return full
    return folder


try:
    # Each termination signal after a correct answer: the new points are saved, the exit is clean.
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        name = signal.Signals(number).name
        folder = program_folder(name.lower(), 100)
        g = Game(desktop, folder)
        check(answer_one(g), f"{name}: a question answered")
        g.process.send_signal(number)
        check(ended(g) == 0, f"{name}: the program ends cleanly")
        check(points_in(folder) == 104, f"{name}: the saved file holds the new points ({points_in(folder)})")

    # A termination signal while a start-up message box is open (here "Словарь пустой") ends the
    # program as at any other moment, and writes nothing: the settings were not all in the window yet.
    empty = os.path.join(desktop.work, "empty")
    open(empty, "w").close()
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        name = signal.Signals(number).name
        folder = desktop.program_folder(PROGRAM, empty, f"box-{name.lower()}")
        with open(os.path.join(folder, "Settings.ini"), "w", encoding="utf-8") as f:
            f.write(SEED.format(points=33))
        before, names = stored(folder), sorted(os.listdir(folder))
        process = desktop.start([os.path.join(folder, "lexiquester")], cwd=desktop.work,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def box():
            for app in pyatspi.Registry.getDesktop(0):
                try:
                    if app is not None and app.get_process_id() == process.pid:
                        return find(app, pyatspi.ROLE_LABEL, "Словарь пустой")
                except Exception:
                    pass
            return None
        check(wait_for(box, 20) is not None, f"{name} during a start-up box: the box is shown")
        process.send_signal(number)
        try:
            code = process.wait(10)
        except subprocess.TimeoutExpired:
            code = None
            process.kill()
        check(code == 0, f"{name} during a start-up box: the program ends cleanly at once ({code})")
        check(stored(folder) == before and sorted(os.listdir(folder)) == names,
              f"{name} during a start-up box: nothing is written")

    # The window manager's close button, against "!выход": the same file.
    if window_manager:
        saved = {}
        for how in ("close button", "!выход"):
            folder = program_folder(how.strip("!"), 7)
            g = Game(desktop, folder)
            if how == "close button":
                subprocess.run(["wmctrl", "-i", "-c", g.window], env=desktop.env)
            else:
                g.type("!выход")
            check(ended(g) == 0, f"the {how} ends the program")
            saved[how] = stored(folder)
        check(saved["close button"] == saved["!выход"], "the close button and \"!выход\" save identical files")
    else:
        print("skip the close button: openbox and wmctrl are missing")

    # A save that cannot be written.
    for kind in ("read-only folder", "full disk"):
        folder = program_folder(kind.replace(" ", "-"), 55)
        # The game chooses where it saves as it starts: a program folder that is read-only then
        # sends the settings to the player's own folder. So this one turns read-only only while
        # the game runs, as a medium that is write-protected meanwhile.
        late = kind == "read-only folder"
        place = folder if late else unwritable(kind, folder)
        if place is None:
            print(f"skip the {kind}: this run cannot make one (it needs root for mounts)")
            continue
        before = stored(place)
        g = Game(desktop, place)
        if late and unwritable(kind, folder) is None:
            print(f"skip the {kind}: this run cannot make one (it needs root for mounts)")
            g.type("!выход")
            ended(g)
            continue
        check(answer_one(g), f"{kind}: a question answered")
        g.type("!выход")
        box = wait_for(lambda: message_box(g, "Unable to write to "), 20)
        check(box is not None and box.name.endswith("Settings.ini"), f"{kind}: \"Unable to write to …\" is shown")
        # The box stays while the player reads it; the program waits behind it.
        still = wait_for(lambda: message_box(g, "Unable to write to ") is None or g.process.poll() is not None, 3)
        check(not still, f"{kind}: the box stays until it is answered")
        check(stored(place) == before, f"{kind}: the old file is intact")
        button = find(box.parent, pyatspi.ROLE_PUSH_BUTTON) if box is not None else None
        if check(button is not None, f"{kind}: the box has its button"):
            button.queryAction().doAction(0)
        check(ended(g) == 0, f"{kind}: answered, the program ends")
        check(stored(place) == before, f"{kind}: the old file is still as it was")
finally:
    for mount in reversed(mounts):
        subprocess.run(["umount", "-l", mount], capture_output=True)
    desktop.close(show_logs=bool(failures) or sys.exc_info()[0] is not None)

finish("shutdown")
