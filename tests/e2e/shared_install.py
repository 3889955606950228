"""The program installed for every user, played by a player without privileges who cannot
write into the program's folders. Three layouts, each owned by root and read-only: a program
folder holding the program, its sound plugin and its dictionaries; the package's layout
(usr/games, usr/lib/<multiarch>/lexiquester, usr/share/lexiquester/dic); and the Debian package itself,
unpacked, where it has been built. The player plays, quits and comes back: the settings,
points and records are in the player's $XDG_CONFIG_HOME/lexiquester/Settings.ini, the
dictionary is the player's own copy in $XDG_DATA_HOME/lexiquester/dic, the cues play, and
nothing is written or deleted beside the program.

Usage: shared_install.py PROGRAM DICTIONARY [DEB]
As root the player is the user "nobody" (setpriv); as another user, that user. The sound
plugin lexiquester-sound.so is taken from beside PROGRAM."""

import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

import harness
from harness import check, failures, finish

NOBODY = 65534
BOT = " <Lexiquester> "


def skip(reason):
    harness.skip(f"shared install test: skipped: {reason}")


def player_part(folder):
    """Runs as the player: a desktop of the player's own, the game from the installed folder."""
    import pyatspi

    from desk import Desktop, Game, find
    from harness import wait_for
    from sounds import StreamWatch

    desktop = Desktop(sound=True)
    env = desktop.env
    try:
        settings = os.path.join(env["XDG_CONFIG_HOME"], "lexiquester", "Settings.ini")
        own_dictionary = os.path.join(env["XDG_DATA_HOME"], "lexiquester", "dic", "dict")
        # A stand-in for the desktop's opener, which the edit button calls.
        tools = os.path.join(desktop.work, "bin")
        opened = os.path.join(desktop.work, "opened.txt")
        os.makedirs(tools)
        with open(os.path.join(tools, "xdg-open"), "w") as opener:
            opener.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" > {opened}\n")
        os.chmod(os.path.join(tools, "xdg-open"), 0o755)
        env["PATH"] = tools + ":" + env.get("PATH", "/usr/bin:/bin")

        def scored(lines):
            return bool(lines) and lines[-1].startswith(BOT + "Общие очки: ")

        def answer(g):
            start_at = len(g.lines())
            g.say("!поехали")
            word = g.wait_question(start_at) or ""
            check(bool(word), f"a question is posted ({word!r})")
            return word, g.say(word, until=scored)

        # First start: the player's folders are made and the shipped dictionary copied.
        g = Game(desktop, folder)
        watch = StreamWatch(desktop) if desktop.have_pulse else None
        check(os.path.isfile(own_dictionary), "the shipped dictionary is copied into $XDG_DATA_HOME/lexiquester/dic")
        check(os.access(own_dictionary, os.W_OK), "the player's copy is the player's to edit")
        word, added = answer(g)
        check(any(line.startswith(BOT + "Установлен новый рекорд скорости") for line in added),
              "the first answer sets a record")
        if watch is not None:
            check(watch.started(), "the cues play: the sound plugin is found")
        points = len(word) + 1
        check(scored(added) and added[-1].startswith(BOT + f"Общие очки: {points};"), "the answer gets points")

        # The edit button opens the player's copy, not the shipped file.
        edit = find(g.app, pyatspi.ROLE_PUSH_BUTTON, "Редактировать")
        check(edit is not None, "the edit button is found")
        if edit is not None:
            edit.queryAction().doAction(0)
            check(wait_for(lambda: os.path.isfile(opened) and open(opened).read().strip(), 5) ==
                  "file://" + own_dictionary, "the edit button opens the player's own copy")

        # A failed save would hold the program in its "Unable to write to" message box.
        check(g.stop() == 0, "\"!выход\" ends the program")
        stored = open(settings, encoding="utf-8").read() if os.path.isfile(settings) else ""
        check(f"\noch={points}\n" in stored, "the points total is in $XDG_CONFIG_HOME/lexiquester/Settings.ini")
        record = re.search(rf"\n{len(word)}=(\d+)\n", stored)
        check(record is not None and int(record.group(1)) < 99999500, "the record is stored there")

        # Second start: the records come back and the total grows.
        g = Game(desktop, folder)
        top = g.say("!топ")
        check(len(top) == 1 and top[0].startswith(BOT + f"Рекорд слова длиной {len(word)} букв - "),
              f"the record is restored after a restart ({top!r})")
        word, added = answer(g)
        total = points + len(word) + 1
        check(scored(added) and added[-1].startswith(BOT + f"Общие очки: {total};"), f"the total grows to {total}")
        check(g.stop() == 0, "\"!выход\" ends the second game")
        check(f"\noch={total}\n" in open(settings, encoding="utf-8").read(), "the new total is stored")

        # The player's own settings folder made read-only: the save fails, says where, and the
        # old file stays.
        before = open(settings, encoding="utf-8").read()
        os.chmod(os.path.dirname(settings), 0o555)
        g = Game(desktop, folder)
        g.type("!выход")
        box = wait_for(lambda: find(g.app, pyatspi.ROLE_LABEL, lambda name: name.startswith("Unable to write to")), 20)
        check(box is not None and box.name == "Unable to write to " + settings,
              f"a read-only settings folder: the message names the file ({box and box.name!r})")
        button = find(box.parent, pyatspi.ROLE_PUSH_BUTTON) if box is not None else None
        if button is not None:
            button.queryAction().doAction(0)
        check(g.process.wait(20) == 0, "answered, the program ends")
        check(open(settings, encoding="utf-8").read() == before, "the old settings are as they were")
        os.chmod(os.path.dirname(settings), 0o755)
    finally:
        desktop.close(show_logs=bool(failures))
    finish("shared install test (player)")


def lay_out(layout, work, program, dictionary, deb):
    """The installed files, root's and read-only; returns the program's folder and the root of the tree."""
    plugin = os.path.join(os.path.dirname(os.path.abspath(program)), "lexiquester-sound.so")
    if layout == "Debian package":
        subprocess.run(["dpkg-deb", "-x", deb, work], check=True)
        root = os.path.join(work, "usr")
        folder = os.path.join(root, "games")
    else:
        if layout == "package layout":
            root = os.path.join(work, "usr")
            folder = os.path.join(root, "games")
            # The sound plugin in the system's library folder for this architecture.
            plugins = os.path.join(root, "lib", os.environ.get("LEXIQUESTER_MULTIARCH", ""), "lexiquester")
            shipped = os.path.join(root, "share", "lexiquester", "dic")
        else:
            root = folder = plugins = os.path.join(work, "games")
            shipped = os.path.join(folder, "dic")
        for made in (folder, plugins, shipped):
            os.makedirs(made, exist_ok=True)
        shutil.copy2(program, os.path.join(folder, "lexiquester"))
        if os.path.isfile(plugin):
            shutil.copy2(plugin, plugins)
        shutil.copy2(dictionary, os.path.join(shipped, "dict"))
    # An installer leftover is deleted only in a program folder of the player's.
    open(os.path.join(folder, "Lexiquester_install.exe"), "w").close()
    for base, dirs, files in os.walk(root):
        for name in files:
            path = os.path.join(base, name)
            if not os.path.islink(path):
                os.chmod(path, 0o555 if os.access(path, os.X_OK) else 0o444)
    for base, dirs, files in list(os.walk(root, topdown=False)):
        os.chmod(base, 0o555)
    return folder, root


def tree(root):
    return sorted(os.path.join(base, name) for base, dirs, files in os.walk(root) for name in dirs + files)


def main(program, dictionary, deb):
    for tool in ("Xvfb", "xdotool", "setxkbmap", "dbus-daemon"):
        if not shutil.which(tool):
            skip(f"{tool} is missing (make deps installs it)")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        skip("Debian's python3-pyatspi is missing (make deps installs it)")
    as_root = os.geteuid() == 0
    if as_root and not shutil.which("setpriv"):
        skip("setpriv is missing")
    layouts = ["program folder", "package layout"]
    if deb and os.path.isfile(deb) and shutil.which("dpkg-deb"):
        layouts.append("Debian package")
    else:
        print("note: no Debian package built (`make package`): its layout is played as made here")

    here = os.path.dirname(os.path.abspath(__file__))
    for layout in layouts:
        print(f"---- {layout}")
        work = tempfile.mkdtemp(prefix="lexiquester-shared-")
        try:
            os.chmod(work, 0o755)
            folder, root = lay_out(layout, work, program, dictionary, deb)
            before = tree(root)
            command = ["/usr/bin/python3", os.path.abspath(__file__), "--player", folder]
            if as_root:
                command = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "--"] + command
            env = {key: value for key, value in os.environ.items() if not key.startswith(("XDG_", "DBUS_"))}
            env.update(PYTHONPATH=here, PYTHONDONTWRITEBYTECODE="1", HOME="/nonexistent")
            player = subprocess.run(command, env=env, cwd="/", timeout=250)
            check(player.returncode == 0, f"the player's part passes ({layout})")
            check(tree(root) == before, f"nothing is written or deleted in the installed folders ({layout})")
            check(stat.S_IMODE(os.stat(folder).st_mode) == 0o555, f"the program folder is still read-only ({layout})")
        finally:
            for base, dirs, files in os.walk(work):
                os.chmod(base, 0o755)
            shutil.rmtree(work, ignore_errors=True)
    finish("shared install test")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--player":
        player_part(sys.argv[2])
    elif len(sys.argv) in (3, 4):
        main(sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) == 4 else None)
    else:
        print(__doc__)
        sys.exit(2)
