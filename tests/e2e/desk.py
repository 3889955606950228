"""A player's desktop for one end-to-end run: a private home and runtime folder, an X display
with a keyboard that types Cyrillic, a session bus of the run's own (the accessibility tree is
read through it), optionally a sound server with a null sink and a window manager; and the game
in it, driven with xdotool and read through AT-SPI."""

import os
import re
import shutil
import subprocess
import tempfile

import pyatspi  # reaches the bus at its first call, after the desktop has set the bus up

from harness import (check, find_node, is_title, private_folder, show_log, start_display, start_session_bus, stop_all,
                     title_regex, wait_for)


class Desktop:
    def __init__(self, sound=False, window_manager=None, size="1280x800x24"):
        self.processes = []
        self.work = tempfile.mkdtemp(prefix="lexiquester-e2e-")
        self.home = private_folder(os.path.join(self.work, "home"))
        self.runtime = private_folder(os.path.join(self.work, "runtime"))
        env = dict(os.environ)
        env.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb", NO_AT_BRIDGE="0")
        # Nothing of the caller's desktop: neither its session bus, its accessibility bus nor its plugin folder.
        for name in ("QT_QPA_PLATFORM_PLUGIN_PATH", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                     "WAYLAND_DISPLAY"):
            env.pop(name, None)
        self.env = env
        env["DISPLAY"] = start_display(self.processes, size)
        subprocess.run(["setxkbmap", "-layout", "us,ru"], env=env, check=True)
        self.bus_log = open(os.path.join(self.work, "bus.log"), "w")
        env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(self.processes, env, self.bus_log)
        # This script reads the accessibility tree through the run's own bus too.
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"]
        # sound: True for the machine's sound server, or "pulseaudio" / "pipewire" for that one.
        self.sound_server = None
        if sound:
            servers = available_sound_servers()
            wanted = [sound] if isinstance(sound, str) else servers[:1]
            if wanted and wanted[0] in servers:
                try:
                    start_sound_server(self, wanted[0])
                except Exception:
                    self.close(show_logs=True)
                    raise
                self.sound_server = wanted[0]
        self.have_pulse = self.sound_server is not None
        if window_manager:
            self.start([window_manager], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(lambda: subprocess.run(["wmctrl", "-m"], env=env, capture_output=True).returncode == 0)

    def start(self, args, **kwargs):
        kwargs.setdefault("env", self.env)
        process = subprocess.Popen(args, stdin=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process

    def xdo(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True).stdout.strip()

    def program_folder(self, program, dictionary, name="game"):
        """A program folder: the built program, its sound plugin and a dictionary, nothing else."""
        folder = os.path.join(self.work, name)
        os.makedirs(os.path.join(folder, "dic"))
        shutil.copy2(program, os.path.join(folder, "lexiquester"))
        # The sound plugin, which the program loads at the first cue, lies beside it.
        plugin = os.path.join(os.path.dirname(os.path.abspath(program)), "lexiquester-sound.so")
        if os.path.isfile(plugin):
            shutil.copy2(plugin, folder)
        shutil.copy2(dictionary, os.path.join(folder, "dic", "dict"))
        return folder

    def close(self, show_logs=False):
        stop_all(self.processes)
        self.bus_log.close()
        if show_logs:
            for log in sorted(f for f in os.listdir(self.work) if f.endswith(".log")):
                show_log(os.path.join(self.work, log))
        shutil.rmtree(self.work, ignore_errors=True)


def available_sound_servers():
    """The sound servers this machine can run in a test session, each a PulseAudio server for
    its clients: PulseAudio itself, and PipeWire's (pipewire with pipewire-pulse and
    wireplumber). Neither is installed or replaced by the tests."""
    if not shutil.which("pactl"):
        return []
    servers = []
    if shutil.which("pulseaudio"):
        servers.append("pulseaudio")
    if all(shutil.which(tool) for tool in ("pipewire", "pipewire-pulse", "wireplumber")):
        servers.append("pipewire")
    return servers


def start_sound_server(desktop, server):
    """Starts the server in the desktop's private runtime folder with a null sink "e2e" as the
    default output: a real sink without sound hardware, whose monitor carries what is heard."""
    env = desktop.env
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if server == "pulseaudio":
        desktop.start(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                       "--load=module-native-protocol-unix", "--load=module-null-sink sink_name=e2e",
                       "--load=module-always-sink"], **quiet)
    else:
        log = open(os.path.join(desktop.work, "pipewire.log"), "w")
        for tool in ("pipewire", "wireplumber", "pipewire-pulse"):
            desktop.start([tool], stdout=log, stderr=log)
            if tool == "pipewire":
                wait_for(lambda: os.path.exists(os.path.join(desktop.runtime, "pipewire-0")), 30)
        # No PulseAudio client may run before pipewire-pulse has made its folder: a client makes
        # the folder too, and pipewire-pulse then fails on the folder that exists.
        wait_for(lambda: os.path.exists(os.path.join(desktop.runtime, "pulse", "native")), 60)
    # A loaded machine (a sanitizer build beside the tests) may take a while.
    if not wait_for(lambda: subprocess.run(["pactl", "info"], env=env, capture_output=True).returncode == 0, 60):
        raise RuntimeError(f"the sound server {server} did not start")
    if server == "pipewire":
        subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=e2e"], env=env,
                       capture_output=True, check=True)
        wait_for(lambda: "e2e" in subprocess.run(["pactl", "list", "short", "sinks"], env=env,
                                                 capture_output=True, text=True).stdout, 10)
    subprocess.run(["pactl", "set-default-sink", "e2e"], env=env, capture_output=True, check=True)


def find(node, role, name=None):
    """The first accessible below node with the role (and the name, or a name that name accepts)."""
    def wanted(candidate):
        named = name is None or (name(candidate.name) if callable(name) else candidate.name == name)
        return candidate.getRole() == role and named
    return find_node(node, wanted)


def dump(node, depth=0):
    try:
        print("  " * depth + f"{node.getRoleName()} {node.name!r}")
        for child in node:
            if child is not None:
                dump(child, depth + 1)
    except Exception:
        pass


class Game:
    """The game started from a program folder, found on the display and on the accessibility bus."""
    starts = 0

    def __init__(self, desktop, folder, command=None, env=None, before_window=None):
        """env replaces the desktop's environment for this start; before_window(game) runs once
        the process has started, before its window is looked for (to answer a start-up box)."""
        self.desktop = desktop
        xdo = desktop.xdo
        Game.starts += 1
        self.log = os.path.join(desktop.work, f"lexiquester-{Game.starts}.log")
        with open(self.log, "w") as log:
            self.process = desktop.start(command or [os.path.join(folder, "lexiquester")], cwd=desktop.work,
                                         stdout=log, stderr=subprocess.STDOUT, env=env or desktop.env)
        if before_window:
            before_window(self)
        pid = str(self.process.pid)
        self.window = wait_for(lambda: xdo("search", "--all", "--onlyvisible", "--pid", pid,
                                             "--name", title_regex()), 20)
        self.window = self.window.split()[0] if self.window else None
        if check(bool(self.window), "the window opens"):
            xdo("windowfocus", "--sync", self.window)
        self.app = wait_for(self._application, 20)
        check(self.app is not None, "the program is on the accessibility bus")
        self.frame = find(self.app, pyatspi.ROLE_FRAME, is_title) or \
            find(self.app, pyatspi.ROLE_WINDOW, is_title)
        check(self.frame is not None, "the window is announced as a window with its caption")
        if os.environ.get("E2E_DUMP"):
            dump(self.app)
        self.transcript = find(self.app, pyatspi.ROLE_TEXT, "Журнал чата") or \
            find(self.app, pyatspi.ROLE_ENTRY, "Журнал чата")
        self.input = find(self.app, pyatspi.ROLE_ENTRY, "Поле ввода") or \
            find(self.app, pyatspi.ROLE_TEXT, "Поле ввода")
        check(self.transcript is not None, "the transcript is found by role and name")
        check(self.input is not None, "the input line is found by role and name")

    def _application(self):
        """This start's program on the bus, once its input line is there; a program that
        has ended may still be listed for a while."""
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                ours = app is not None and app.get_process_id() == self.process.pid
            except Exception:
                ours = False
            if ours and (find(app, pyatspi.ROLE_ENTRY, "Поле ввода") or
                         find(app, pyatspi.ROLE_TEXT, "Поле ввода")):
                return app
        return None

    def text(self):
        text = self.transcript.queryText()
        return text.getText(0, text.characterCount)

    def lines(self):
        return self.text().split("\n")

    def bodies(self):
        return [line[10:] if line.startswith("[") else line for line in self.lines()]

    def input_text(self):
        text = self.input.queryText()
        return text.getText(0, text.characterCount)

    def attributes(self, offset):
        attrs = self.transcript.queryText().getAttributes(offset)
        result = {}
        for item in re.split(r";\s*", attrs[0] if isinstance(attrs, (list, tuple)) else attrs):
            if ":" in item:
                key, value = item.split(":", 1)
                result[key.strip()] = value.strip()
        return result

    def type(self, text, enter=True):
        self.desktop.xdo("windowfocus", "--sync", self.window)
        self.desktop.xdo("type", "--delay", "15", text)
        if enter:
            self.desktop.xdo("key", "Return")

    def say(self, text, until=1):
        """Types a line, presses Enter and returns the lines that it added, once there are
        until of them (or until(added) holds)."""
        before = len(self.lines())
        done = until if callable(until) else lambda added: len(added) >= until
        self.type(text)
        wait_for(lambda: done(self.bodies()[before:]) or self.process.poll() is not None, 10)
        return self.bodies()[before:]

    def wait_question(self, after, timeout=12):
        """Waits for the next question block and returns its word."""
        def word():
            lines = self.bodies()[after:]
            for i, line in enumerate(lines):
                if line.startswith(" <Lexiquester> Слово № ") and len(lines) > i + 4:
                    return lines[i + 4][30:]
            return None
        return wait_for(word, timeout)

    def stop(self, by_command=True):
        if by_command:
            self.type("!выход")
        try:
            return self.process.wait(20)
        except subprocess.TimeoutExpired:
            show_log(self.log)
            raise


