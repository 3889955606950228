"""The program installed for every user, in two layouts: a root-owned, read-only program
folder holding the program and its dictionaries, and the package's layout (usr/games,
usr/lib/lexiquester, usr/share/lexiquester/dic) made read-only. A player without
privileges plays, quits and comes back: the settings, points and records are kept in the
player's own XDG folders, the dictionary is the player's own copy, the sound plugin is
found, and nothing is written beside the program.

Usage: shared_install.py PROGRAM DICTIONARY
As root the player is the user "nobody" (setpriv); as another user, that user. The sound
plugin lexiquester-sound.so is taken from beside PROGRAM."""

import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

from harness import check, finish, start_display, stop_all, wait_for

NOBODY = 65534


def skip(reason):
    print(f"shared install test: skipped: {reason}")
    sys.exit(77)


def player_part(program, home):
    """Runs as the player, inside the player's own session bus."""
    import pyatspi  # noqa: F401  (the bus is the player's)
    from player import BOT, Game

    env = dict(os.environ)
    config = os.path.join(env["XDG_CONFIG_HOME"], "lexiquester")
    settings = os.path.join(config, "Settings.ini")
    own_dictionary = os.path.join(env["XDG_DATA_HOME"], "lexiquester", "dic", "dict")
    opened = os.path.join(home, "opened.txt")
    processes = []
    try:
        # The player's own sound server, with a sink and no hardware.
        have_pulse = shutil.which("pulseaudio") and shutil.which("pactl")
        if have_pulse:
            processes.append(subprocess.Popen(
                ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                 "--load=module-native-protocol-unix", "--load=module-null-sink sink_name=e2e",
                 "--load=module-always-sink"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_for(lambda: subprocess.run(["pactl", "info"], env=env, capture_output=True).returncode == 0)

        def sink_inputs():
            return subprocess.run(["pactl", "list", "short", "sink-inputs"], env=env, capture_output=True,
                                  text=True).stdout.strip()

        # First start: the player's folders are made and the dictionary copied.
        g = Game(program, env, home, processes)
        check(g.dialog() is None, "no message box at the first start")
        check(os.path.isfile(own_dictionary), "the shipped dictionary is copied into $XDG_DATA_HOME/lexiquester/dic")
        check(os.access(own_dictionary, os.W_OK), "the player's copy is the player's to edit")
        word, added = g.answer_one()
        check(any(line.startswith(BOT + "Установлен новый рекорд скорости") for line in added),
              "the first answer sets a record")
        if have_pulse:
            check(wait_for(lambda: sink_inputs() != "", 5), "the cues play: the sound plugin is found")
        points = len(word or "") + 1
        check(bool(added) and added[-1].startswith(BOT + f"Общие очки: {points};"), "the answer gets points")

        # The edit button opens the player's copy, not the shipped file.
        g.press("Редактировать")
        check(wait_for(lambda: os.path.isfile(opened) and open(opened).read().strip(), 5) ==
              "file://" + own_dictionary, "the edit button opens the player's own copy")

        # A failed save would hold the program in its "Unable to write" message box.
        check(g.stop() == 0, "\"!выход\" ends the program")
        stored = open(settings, encoding="utf-8").read() if os.path.isfile(settings) else ""
        check(f"\noch={points}\n" in stored, "the points total is in $XDG_CONFIG_HOME/lexiquester/Settings.ini")
        record = re.search(rf"\n{len(word or '')}=(\d+)\n", stored)
        check(record is not None and int(record.group(1)) < 99999500, "the record is stored there")

        # Second start: the records come back.
        g = Game(program, env, home, processes)
        top = g.say("!топ")
        check(len(top) == 1 and top[0].startswith(BOT + f"Рекорд слова длиной {len(word or '')} букв - "),
              f"the record is restored after a restart ({top!r})")
        word2, added = g.answer_one()
        total = points + len(word2 or "") + 1
        check(bool(added) and added[-1].startswith(BOT + f"Общие очки: {total};"), f"the total grows to {total}")
        check(g.stop() == 0, "\"!выход\" ends the second game")
        check(f"\noch={total}\n" in open(settings, encoding="utf-8").read(), "the new total is stored")
    finally:
        stop_all(processes)
    finish("shared install test (player)")


def main(program, dictionary):
    for tool in ("Xvfb", "xdotool", "setxkbmap", "dbus-run-session"):
        if not shutil.which(tool):
            skip(f"{tool} is missing (make deps installs it)")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        skip("Debian's python3-pyatspi is missing (make deps installs it)")
    as_root = os.geteuid() == 0
    if as_root and not shutil.which("setpriv"):
        skip("setpriv is missing")

    for layout in ("program folder", "package"):
        print(f"---- {layout}")
        play_installed(layout, program, dictionary, as_root)
    finish("shared install test")


def play_installed(layout, program, dictionary, as_root):
    work = tempfile.mkdtemp(prefix="lexiquester-shared-")
    processes = []
    plugin = os.path.join(os.path.dirname(os.path.abspath(program)), "lexiquester-sound.so")
    try:
        os.chmod(work, 0o755)
        # Owned by root and read-only: the program, the sound plugin and the dictionary.
        if layout == "package":
            root = os.path.join(work, "usr")
            folder = os.path.join(root, "games")
            plugins = os.path.join(root, "lib", "lexiquester")
            shipped = os.path.join(root, "share", "lexiquester", "dic")
        else:
            root = folder = plugins = os.path.join(work, "games")
            shipped = os.path.join(folder, "dic")
        for made in (folder, plugins, shipped):
            os.makedirs(made, exist_ok=True)
        installed = os.path.join(folder, "lexiquester")
        shutil.copy2(program, installed)
        if os.path.isfile(plugin):
            shutil.copy2(plugin, os.path.join(plugins, "lexiquester-sound.so"))
        shutil.copy2(dictionary, os.path.join(shipped, "dict"))
        # An installer leftover is never deleted outside a program folder of the player's.
        open(os.path.join(folder, "Lexiquester_install.exe"), "w").close()
        for base, dirs, files in os.walk(root):
            for name in files:
                os.chmod(os.path.join(base, name), 0o555 if name == "lexiquester" else 0o444)
        for base, dirs, files in list(os.walk(root, topdown=False)):
            os.chmod(base, 0o555)
        before = sorted(os.path.join(base, name) for base, dirs, files in os.walk(root) for name in dirs + files)

        # The player's home with its XDG folders, and a stand-in for the desktop's opener.
        home = os.path.join(work, "home")
        tools = os.path.join(home, "bin")
        os.makedirs(tools)
        with open(os.path.join(tools, "xdg-open"), "w") as opener:
            opener.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" > {home}/opened.txt\n")
        os.chmod(os.path.join(tools, "xdg-open"), 0o755)
        runtime = os.path.join(home, "runtime")
        os.makedirs(runtime, mode=0o700)
        if as_root:
            for base, dirs, files in os.walk(home):
                for name in [base] + [os.path.join(base, f) for f in dirs + files]:
                    os.chown(name, NOBODY, NOBODY)
        os.chmod(home, 0o700)

        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("XDG_", "DBUS_", "QT_", "PULSE_")) and key not in ("HOME", "PATH")}
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   PATH=tools + ":/usr/bin:/bin", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   NO_AT_BRIDGE="0", PYTHONDONTWRITEBYTECODE="1")
        env["DISPLAY"] = start_display(processes)
        subprocess.run(["setxkbmap", "-layout", "us,ru"], env=env, check=True)

        here = os.path.dirname(os.path.abspath(__file__))
        command = ["dbus-run-session", "--", "/usr/bin/python3", os.path.abspath(__file__), "--player",
                   installed, home]
        if as_root:
            command = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"] + command
        player = subprocess.run(command, env=dict(env, PYTHONPATH=here), cwd=home, timeout=240)
        check(player.returncode == 0, f"the player's part passes ({layout})")

        after = sorted(os.path.join(base, name) for base, dirs, files in os.walk(root) for name in dirs + files)
        check(after == before, f"nothing is written or deleted in the program's folders ({layout})")
        check(stat.S_IMODE(os.stat(folder).st_mode) == 0o555, f"the program folder is still read-only ({layout})")
    finally:
        stop_all(processes)
        for base, dirs, files in os.walk(work):
            os.chmod(base, 0o755)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--player":
        player_part(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3:
        main(sys.argv[1], sys.argv[2])
    else:
        print(__doc__)
        sys.exit(2)
