"""Lexiquester as a native Wayland client of weston's headless compositor.
The real program starts in it and is read through AT-SPI; the headless compositor has no
input device, so the quit by "!выход" is typed by tst_wayland, which runs the window in the
same compositor and delivers the keys in the process.
Usage: wayland.py PROGRAM WAYLAND_TEST DICTIONARY"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
PLUGIN = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"

from harness import skip  # noqa: E402

for tool in ("weston", "dbus-daemon"):
    if not shutil.which(tool):
        skip(f"wayland: skipped: {tool} is missing (make deps installs it)")
if not os.path.exists(PLUGIN):
    skip("wayland: skipped: Qt's Wayland platform (qt6-wayland) is missing (make deps installs it)")
try:
    import pyatspi  # reaches the bus at its first call, after the bus is set up below
except ImportError:
    skip("wayland: skipped: Debian's python3-pyatspi is missing (make deps installs it)")

from harness import check, failures, find_node as find, finish, is_title, private_folder, show_log, \
    start_session_bus, stop_all, wait_for  # noqa: E402

PROGRAM, WAYLAND_TEST, DICTIONARY = (os.path.abspath(path) for path in sys.argv[1:4])
processes = []

work = tempfile.mkdtemp(prefix="lexiquester-wayland-")
home = private_folder(os.path.join(work, "home"))
runtime = private_folder(os.path.join(work, "runtime"))
socket = f"lexiquester-{os.getpid()}"
env = dict(os.environ)
for name in ("DISPLAY", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_PLATFORMTHEME", "DBUS_SESSION_BUS_ADDRESS",
             "AT_SPI_BUS_ADDRESS"):
    env.pop(name, None)
env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
           XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
           WAYLAND_DISPLAY=socket, QT_QPA_PLATFORM="wayland", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
           NO_AT_BRIDGE="0", LEXIQUESTER_TEST_DATA=os.path.join(os.path.dirname(HERE), "data"))
# Under the sanitizer build: Debian's Wayland client library leaves blocks unfreed at exit, which
# are none of the program's. The other sanitizer checks stay on.
env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))

game = os.path.join(work, "game")
os.makedirs(os.path.join(game, "dic"))
shutil.copy2(PROGRAM, os.path.join(game, "lexiquester"))
shutil.copy2(DICTIONARY, os.path.join(game, "dic", "dict"))
with open(os.path.join(game, "Settings.ini"), "w") as f:
    f.write("[Position]\nX=123\nY=77\nH=600\nW=1000\n")


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return find(app, lambda n: is_title(n.name) and n.getRole() in (pyatspi.ROLE_FRAME,
                                                                                    pyatspi.ROLE_WINDOW))
        except Exception:
            pass
    return None


try:
    # A session bus of this run's own, for the accessibility tree.
    bus_log = open(os.path.join(work, "bus.log"), "w")
    env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(processes, env, bus_log)
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"]

    log = open(os.path.join(work, "weston.log"), "w+")
    weston = subprocess.Popen(["weston", "--backend=headless-backend.so", f"--socket={socket}", "--idle-time=0",
                               "--width=1280", "--height=800"], env=env, stdin=subprocess.DEVNULL, stdout=log,
                              stderr=subprocess.STDOUT)
    processes.append(weston)
    up = wait_for(lambda: os.path.exists(os.path.join(runtime, socket)) or weston.poll() is not None, 15)
    if weston.poll() is not None or not up:
        log.seek(0)
        print("wayland: skipped: weston cannot start here:\n" + log.read()[-2000:])
        sys.exit(77)

    # The real program starts natively in the compositor and shows its window.
    program = subprocess.Popen([os.path.join(game, "lexiquester")], cwd=work, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    processes.append(program)
    frame = wait_for(lambda: application(program.pid), 20)
    check(frame is not None, "the program starts under Wayland and announces its window")
    showing = frame is not None and wait_for(lambda: frame.getState().contains(pyatspi.STATE_SHOWING), 10)
    check(bool(showing), "the window is shown")
    if frame is not None:
        size = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print(f"     window as announced: {size.width} × {size.height}")
    check(program.poll() is None, "the program keeps running")
    # SIGTERM ends it through the same shutdown as a close: what the window had is saved.
    program.terminate()
    check(program.wait(20) == 0, "SIGTERM ends the program")
    saved = {}
    with open(os.path.join(game, "Settings.ini"), encoding="latin-1") as f:
        for line in f:
            if "=" in line:
                key, value = line.strip().split("=", 1)
                saved.setdefault(key, value)
    check((saved.get("W"), saved.get("H")) == ("1000", "600"),
          f"the outer size is saved ({saved.get('W')} × {saved.get('H')})")
    # A Wayland client is told no position: the one stored stays, never a guess over it.
    check((saved.get("X"), saved.get("Y")) == ("123", "77"),
          f"the stored position stays as it was ({saved.get('X')}, {saved.get('Y')})")
    errors = program.stderr.read()
    lines = [line for line in errors.splitlines() if line.strip()]
    repeated = sorted({line for line in lines if lines.count(line) > 1})
    check(not repeated, "no warning is repeated" + (f": {repeated[:3]}" if repeated else ""))
    print("     the program's own messages:", lines[:5])

    # Another copy of the game (under X11, say) saves a new position while this one runs: the
    # Wayland copy, which knows no position of its own, leaves that one in place.
    settings = os.path.join(game, "Settings.ini")
    program = subprocess.Popen([os.path.join(game, "lexiquester")], cwd=work, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    processes.append(program)
    frame = wait_for(lambda: application(program.pid), 20)
    check(frame is not None, "a second start under Wayland announces its window")
    with open(settings, encoding="latin-1") as f:
        text = f.read()
    with open(settings + ".other", "w", encoding="latin-1") as f:
        f.write(text.replace("X=123\n", "X=321\n", 1).replace("Y=77\n", "Y=88\n", 1))
    os.replace(settings + ".other", settings)
    program.terminate()
    check(program.wait(20) == 0, "SIGTERM ends the second start")
    with open(settings, encoding="latin-1") as f:
        values = dict(line.strip().split("=", 1) for line in f if "=" in line and line.strip()[0] in "XY")
    check((values.get("X"), values.get("Y")) == ("321", "88"),
          f"the position another copy saved meanwhile stays ({values.get('X')}, {values.get('Y')})")

    # The window's geometry, the focus and "!выход" in the same compositor.
    result = subprocess.run([WAYLAND_TEST], cwd=work, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                            text=True, timeout=120)
    print(result.stdout[-3000:] + result.stderr[-6000:])
    check(result.returncode == 0, "the window's start and \"!выход\" under Wayland (tst_wayland)")
finally:
    stop_all(processes)
    if failures:
        for name in ("weston.log", "bus.log"):
            show_log(os.path.join(work, name))
    shutil.rmtree(work, ignore_errors=True)

finish("wayland")
