"""Installs the game under a temporary prefix, starts it from the Exec line of its desktop
entry under Xvfb, quits it by the chat command and uninstalls it again."""

import configparser
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

from harness import check, finish, private_folder, start_display, stop_all, title_regex, wait_for

BUILD, SOURCE = sys.argv[1], sys.argv[2]

for tool in ("Xvfb", "xdotool"):
    if not shutil.which(tool):
        print(f"install test: skipped: {tool} is missing, so this machine cannot provide a display")
        sys.exit(77)

work = tempfile.mkdtemp(prefix="lexiquester-install-")
prefix = os.path.join(work, "prefix")
processes = []
try:
    # Installing writes the build's manifest; the developer's own one is kept.
    manifest = os.path.join(BUILD, "install_manifest.txt")
    kept = manifest + ".kept"
    if os.path.exists(manifest):
        shutil.copy2(manifest, kept)
    subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
    our_build = os.path.join(work, "build")
    os.makedirs(our_build)
    shutil.move(manifest, os.path.join(our_build, "install_manifest.txt"))
    if os.path.exists(kept):
        shutil.move(kept, manifest)

    entry_path = os.path.join(prefix, "share/applications/lexiquester.desktop")
    check(os.path.isfile(entry_path), "the desktop entry is installed")
    check(os.path.isfile(os.path.join(prefix, "share/icons/hicolor/scalable/apps/lexiquester.svg")),
          "the icon is installed")
    folder = os.path.join(prefix, "share/lexiquester")
    check(os.path.isfile(os.path.join(folder, "dic/dict")), "the dictionary lies beside the program")
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(entry_path, encoding="utf-8")
    desktop = entry["Desktop Entry"]
    check(desktop.get("Icon") == "lexiquester" and desktop.get("Type") == "Application", "the entry's keys")
    if shutil.which("desktop-file-validate"):
        result = subprocess.run(["desktop-file-validate", entry_path], capture_output=True, text=True)
        check(result.returncode == 0, "desktop-file-validate accepts the entry " + result.stdout)

    # Start it as the desktop would: the Exec line, its field codes dropped, in the entry's Path.
    command = [word for word in shlex.split(desktop["Exec"]) if not word.startswith("%")]
    display = start_display(processes, "1024x768x24")
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
               HOME=work, XDG_RUNTIME_DIR=private_folder(os.path.join(work, "runtime")))
    # Nothing of the caller's desktop: neither its session bus nor its accessibility bus.
    for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    # A keyboard that types the Cyrillic command as well as "?".
    subprocess.run(["setxkbmap", "-layout", "us,ru"], env=env, check=True)
    game = subprocess.Popen(command, cwd=desktop.get("Path", work), env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    processes.append(game)

    def xdo(*args):
        return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True).stdout.strip()

    pid = str(game.pid)
    window = wait_for(lambda: xdo("search", "--all", "--onlyvisible", "--pid", pid,
                                        "--name", title_regex()), 20)
    check(bool(window), "the installed program opens its window")
    if window:
        xdo("windowfocus", "--sync", window.split()[0])
        xdo("type", "--delay", "20", "?")
        xdo("key", "Return")
        xdo("type", "--delay", "20", "!выход")
        xdo("key", "Return")
        check(wait_for(lambda: game.poll() is not None, 20) and game.returncode == 0, "\"!выход\" ends it")
        check(os.path.isfile(os.path.join(folder, "Settings.ini")), "it keeps Settings.ini beside itself")

    # Uninstalling removes what was installed and keeps the player's settings.
    subprocess.run([os.path.join(SOURCE, "scripts/uninstall"), our_build], check=True, stdout=subprocess.DEVNULL)
    check(not os.path.exists(entry_path), "uninstall removes the desktop entry")
    check(not os.path.exists(os.path.join(folder, "lexiquester")), "uninstall removes the program")
    check(not os.path.exists(os.path.join(folder, "dic")), "uninstall removes the dictionary folder")
    check(os.path.isfile(os.path.join(folder, "Settings.ini")), "uninstall keeps the player's Settings.ini")
finally:
    stop_all(processes)
    shutil.rmtree(work, ignore_errors=True)

finish("install test")
