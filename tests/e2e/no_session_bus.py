"""The game started on an X display of a session without a session bus (no DBUS_SESSION_BUS_ADDRESS,
no bus socket in XDG_RUNTIME_DIR), twice: its window opens, it ends cleanly, and no dbus-daemon (nor
dbus-launch) stays behind, where the D-Bus libraries would otherwise start one of their own at the
first use. The run has a process namespace of its own (unshare, as root), so that every process it
counts is of this run and none of it outlives it.

Usage: no_session_bus.py PROGRAM DICTIONARY"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

from harness import check, finish, require, skip, start_display, stop_all, wait_for

PROGRAM, DICTIONARY = sys.argv[1], sys.argv[2]
MARK = "LEXIQUESTER_OWN_PID_NAMESPACE"

require("no session bus", ("Xvfb", "xdotool", "unshare", "dbus-launch"))
if not os.environ.get(MARK):
    if os.geteuid() != 0:
        skip("no session bus: a process namespace of its own needs root (unshare --pid)")
    env = dict(os.environ, **{MARK: "1"})
    # No mount namespace (--mount-proc): inside a chroot the root's propagation cannot be changed.
    sys.exit(subprocess.run(["unshare", "--pid", "--fork", "--kill-child", sys.executable, *sys.argv],
                            env=env).returncode)

OWN_NAMESPACE = os.readlink("/proc/self/ns/pid")


def running(names):
    """The processes of this run's process namespace whose program is one of names, as (pid, name)."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink(f"/proc/{pid}/ns/pid") != OWN_NAMESPACE:
                continue
            with open(f"/proc/{pid}/comm") as comm:
                name = comm.read().strip()
        except OSError:
            continue
        if name in names:
            found.append((int(pid), name))
    return found


processes = []
work = tempfile.mkdtemp(prefix="lexiquester-nobus-")
try:
    folder = os.path.join(work, "game")
    os.makedirs(os.path.join(folder, "dic"))
    shutil.copy2(PROGRAM, folder)
    plugin = os.path.join(os.path.dirname(os.path.abspath(PROGRAM)), "lexiquester-sound.so")
    if os.path.isfile(plugin):
        shutil.copy2(plugin, folder)
    shutil.copy2(DICTIONARY, os.path.join(folder, "dic", "dict"))
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    env = {name: value for name, value in os.environ.items()
           if name not in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", MARK)}
    env.update(HOME=work, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb")
    env["DISPLAY"] = start_display(processes)
    for start in (1, 2):
        with open(os.path.join(work, f"game-{start}.log"), "w") as log:
            game = subprocess.Popen([os.path.join(folder, "lexiquester")], cwd=work, env=env,
                                    stdout=log, stderr=subprocess.STDOUT)
        window = wait_for(lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(game.pid), "--name", "Lexiquester"],
            env=env, capture_output=True, text=True).stdout.strip(), 20)
        check(bool(window), f"start {start} without a session bus: the window opens")
        game.send_signal(signal.SIGTERM)
        check(game.wait(20) == 0, f"start {start}: a termination signal ends it cleanly")
        left = running(("dbus-daemon", "dbus-launch"))
        check(not left, f"start {start}: no D-Bus daemon stays behind ({left})")
        with open(os.path.join(work, f"game-{start}.log")) as log:
            said = log.read().strip()
        check(not said, f"start {start}: nothing is said on the terminal ({said[:300]!r})")
finally:
    stop_all(processes)
    shutil.rmtree(work, ignore_errors=True)

finish("no session bus")
