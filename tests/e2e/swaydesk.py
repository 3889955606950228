"""A player's Wayland desktop for one end-to-end run: sway's headless compositor with the layouts
"us,ru", a session bus of the run's own (the accessibility tree is read through it), optionally a
sound server with a null sink; a keyboard and a pointer of the test's own (wlinput), screenshots
with grim; and the game in it as a native Wayland client, read through AT-SPI.

sway refuses to run as root. Run as root, a script calls run_unprivileged() first: it runs the
script again as the user "nobody" (setpriv) in a folder of that user's own, and ends with its exit
status. Everything of the desktop, the game included, then runs as that user."""

import atexit
import ctypes
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from harness import skip  # noqa: E402

NOBODY = 65534
PLUGIN = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"
SCREEN = (1280, 800)
_WORK = "LEXIQUESTER_SWAY_WORK"


def require(name, tools=(), accessibility=True):
    """Skips (or, where the run requires the tools, fails) when the desktop cannot be had."""
    for tool in ("sway", "swaymsg", "grim", "dbus-daemon", *tools):
        if not shutil.which(tool):
            skip(f"{name}: skipped: {tool} is missing (make deps installs it)")
    if not os.path.exists(PLUGIN) and not glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so"):
        skip(f"{name}: skipped: Qt's Wayland platform (qt6-wayland) is missing (make deps installs it)")
    if accessibility:
        try:
            import pyatspi  # noqa: F401
        except ImportError:
            skip(f"{name}: skipped: Debian's python3-pyatspi is missing (make deps installs it)")
    if os.geteuid() == 0 and not shutil.which("setpriv"):
        skip(f"{name}: skipped: setpriv is missing, and sway does not run as root")


def run_unprivileged(files):
    """As root: runs this script again as "nobody" in a work folder of its own, with copies of
    the files (paths) it is given in place of the arguments, and exits with its status. As any
    other user: returns the work folder and the arguments as they are."""
    if os.environ.get(_WORK):
        return os.environ[_WORK], files
    work = tempfile.mkdtemp(prefix="lexiquester-sway-")
    if os.geteuid() != 0:
        atexit.register(shutil.rmtree, work, True)
        return work, files
    os.chmod(work, 0o755)
    copies = []
    for number, path in enumerate(files):
        if not path:
            copies.append(path)
            continue
        copy = os.path.join(work, "given", str(number), os.path.basename(path))
        os.makedirs(os.path.dirname(copy))
        shutil.copy2(path, copy)
        copies.append(copy)
        # The program's sound plugin lies beside it.
        plugin = os.path.join(os.path.dirname(path), "lexiquester-sound.so")
        if os.path.isfile(plugin):
            shutil.copy2(plugin, os.path.dirname(copy))
    for base, dirs, names in os.walk(work):
        for name in dirs + names + [""]:
            os.chown(os.path.join(base, name), NOBODY, NOBODY)
    env = {key: value for key, value in os.environ.items()
           if key in ("PATH", "LANG", "LC_ALL", "LEXIQUESTER_TITLE", "LEXIQUESTER_E2E_REQUIRED", "ASAN_OPTIONS",
                      "UBSAN_OPTIONS", "E2E_DUMP", "LEXIQUESTER_SHOTS", "LEXIQUESTER_STALL_ACCESSIBLE")}
    env.update({_WORK: work, "HOME": os.path.join(work, "home")})
    try:
        # The unprivileged run ends with this one (a test's time-out kills this one).
        result = subprocess.run(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                                 "--pdeathsig=SIGKILL", "--", "/usr/bin/python3", os.path.abspath(sys.argv[0]),
                                 *copies], env=env, cwd=work)
        code = result.returncode
    finally:
        shots = os.environ.get("LEXIQUESTER_SHOTS")
        if shots:
            for shot in glob.glob(os.path.join(work, "*.png")):
                shutil.copy2(shot, shots)
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(code)


def _die_with_parent():
    """For a child process: killed when the test ends, however it ends."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Desktop:
    def __init__(self, work, sound=False, refresh=None):
        """refresh: the output's refresh rate in Hz, when not the headless output's 60."""
        from harness import private_folder, start_session_bus, wait_for
        self.processes = []
        self.work = work
        self.home = private_folder(os.path.join(work, "home"))
        self.runtime = private_folder(os.path.join(work, "runtime"))
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_PLATFORMTHEME",
                              "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "SWAYSOCK", _WORK)}
        env.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"))
        self.env = env
        self.bus_log = open(os.path.join(work, "bus.log"), "w")
        env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(self.processes, env, self.bus_log)
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"]

        self.sound_server = None
        if sound:
            from desk import available_sound_servers, start_sound_server
            servers = available_sound_servers()
            if servers:
                start_sound_server(self, servers[0])
                self.sound_server = servers[0]

        config = os.path.join(work, "sway.conf")
        with open(config, "w") as f:
            mode = f"mode --custom {SCREEN[0]}x{SCREEN[1]}@{refresh}Hz" if refresh else \
                f"resolution {SCREEN[0]}x{SCREEN[1]}"
            f.write(f"output HEADLESS-1 {mode}\n"
                    'input * xkb_layout "us,ru"\n'
                    "xwayland disable\n"
                    # A window opens at the size it asks for, as on a stacking desktop.
                    'for_window [app_id=".*"] floating enable\n')
        self.sway_log = os.path.join(work, "sway.log")
        sway_env = dict(env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        with open(self.sway_log, "w") as log:
            self.sway = self.start(["sway", "-c", config], env=sway_env, stdout=log, stderr=subprocess.STDOUT)

        def sockets():
            names = [p for p in glob.glob(os.path.join(self.runtime, "wayland-*")) if not p.endswith(".lock")]
            ipc = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
            return names and ipc and (names[0], ipc[0])
        found = wait_for(lambda: sockets() or self.sway.poll() is not None, 20)
        if not found or self.sway.poll() is not None:
            from harness import show_log
            show_log(self.sway_log)
            raise RuntimeError("sway did not start")
        self.socket, self.ipc = found
        env["WAYLAND_DISPLAY"] = os.path.basename(self.socket)
        env["SWAYSOCK"] = self.ipc
        wait_for(lambda: self.swaymsg("-t", "get_outputs").returncode == 0, 10)
        import wlinput
        self.keyboard = wlinput.Keyboard(self.socket)
        self.pointer = wlinput.Pointer(self.socket, *SCREEN)

    def start(self, args, **kwargs):
        kwargs.setdefault("env", self.env)
        process = subprocess.Popen(args, stdin=subprocess.DEVNULL, preexec_fn=_die_with_parent, **kwargs)
        self.processes.append(process)
        return process

    def swaymsg(self, *args):
        return subprocess.run(["swaymsg", "-s", self.ipc, *args], env=self.env, capture_output=True, text=True)

    def window(self, pid):
        """sway's node of the process's main window (the first one it mapped), or None."""
        tree = self.swaymsg("-t", "get_tree")
        if tree.returncode != 0:
            return None
        found = []

        def walk(node):
            if node.get("pid") == pid and node.get("type") in ("con", "floating_con"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(json.loads(tree.stdout))
        found.sort(key=lambda node: node.get("id", 0))
        return found[0] if found else None

    def windows(self, pid):
        tree = json.loads(self.swaymsg("-t", "get_tree").stdout)
        found = []

        def walk(node):
            if node.get("pid") == pid and node.get("type") in ("con", "floating_con"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(tree)
        return found

    def screenshot(self, name):
        path = os.path.join(self.work, f"{name}.png")
        subprocess.run(["grim", path], env=self.env, capture_output=True)
        return path

    def program_folder(self, program, dictionary, name="game"):
        folder = os.path.join(self.work, name)
        os.makedirs(os.path.join(folder, "dic"))
        shutil.copy2(program, os.path.join(folder, "lexiquester"))
        plugin = os.path.join(os.path.dirname(os.path.abspath(program)), "lexiquester-sound.so")
        if os.path.isfile(plugin):
            shutil.copy2(plugin, folder)
        if dictionary:
            shutil.copy2(dictionary, os.path.join(folder, "dic", "dict"))
        return folder

    def close(self, show_logs=False):
        from harness import show_log, stop_all
        for client in (getattr(self, "keyboard", None), getattr(self, "pointer", None)):
            if client:
                client.close()
        stop_all(self.processes)
        self.bus_log.close()
        if show_logs:
            for log in sorted(f for f in os.listdir(self.work) if f.endswith(".log")):
                show_log(os.path.join(self.work, log))


def wayland_env(desktop, **extra):
    """The game's environment: Qt's Wayland platform, the accessibility bridge on."""
    return dict(desktop.env, QT_QPA_PLATFORM="wayland", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", NO_AT_BRIDGE="0",
                **extra)


def make_game_class():
    """The game on this desktop: desk.Game's reading of the chat through AT-SPI, with the window
    found in sway's tree and typed into with the test's own keyboard."""
    import pyatspi
    from desk import Game as XGame, dump, find
    from harness import check, is_title, show_log, wait_for

    class Game(XGame):
        starts = 0

        def __init__(self, desktop, folder, env=None, wait_window=True):
            self.desktop = desktop
            Game.starts += 1
            self.log = os.path.join(desktop.work, f"lexiquester-{Game.starts}.log")
            with open(self.log, "w") as log:
                self.process = desktop.start([os.path.join(folder, "lexiquester")], cwd=desktop.work, stdout=log,
                                             stderr=subprocess.STDOUT, env=env or wayland_env(desktop))
            self.node = wait_for(lambda: desktop.window(self.process.pid), 20) if wait_window else None
            if wait_window:
                check(self.node is not None, "the window opens in the compositor")
            self.app = wait_for(self._application, 20)
            check(self.app is not None, "the program is on the accessibility bus")
            self.frame = find(self.app, pyatspi.ROLE_FRAME, is_title) or find(self.app, pyatspi.ROLE_WINDOW, is_title)
            check(self.frame is not None, "the window is announced as a window with its caption")
            if os.environ.get("E2E_DUMP"):
                dump(self.app)
            self.transcript = find(self.app, pyatspi.ROLE_TEXT, "Журнал чата") or \
                find(self.app, pyatspi.ROLE_ENTRY, "Журнал чата")
            self.input = find(self.app, pyatspi.ROLE_ENTRY, "Поле ввода") or \
                find(self.app, pyatspi.ROLE_TEXT, "Поле ввода")
            check(self.transcript is not None and self.input is not None,
                  "the transcript and the input line are found by role and name")

        def refresh(self):
            self.node = self.desktop.window(self.process.pid)
            return self.node

        def content(self):
            """The window's client area on the screen (x, y, width, height), as sway has it."""
            node = self.refresh()
            if node is None:
                return None
            rect, inner = node["rect"], node["window_rect"]
            return (rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"], inner["height"])

        def point(self, accessible, dx=None, dy=None):
            """A screen point inside the control: the client area's place from sway, the control's
            place in the window from AT-SPI."""
            x, y, _, _ = self.content()
            e = accessible.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            return (x + e.x + (e.width // 2 if dx is None else dx), y + e.y + (e.height // 2 if dy is None else dy))

        def click(self, accessible, dx=None, dy=None):
            self.desktop.pointer.click(*self.point(accessible, dx, dy))

        def type(self, text, enter=True):
            self.desktop.keyboard.type(text)
            if enter:
                self.desktop.keyboard.enter()

        def stop(self, by_command=True):
            if by_command:
                self.type("!выход")
            try:
                return self.process.wait(20)
            except subprocess.TimeoutExpired:
                show_log(self.log)
                raise

    return Game
