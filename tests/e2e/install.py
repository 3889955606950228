"""Installs the game as `make install` does, into ~/.local of a temporary home (twice, as a player who
updates it, with the shipped dictionary edited in between), starts it from the Exec line of its desktop
entry under Xvfb and quits it by the chat command, starts it again by the command on PATH, then
uninstalls it with the build folder out of reach and checks that exactly what was installed went, and
the player's files stayed. Then the packaged game's layout is started by the same player: its
per-player dictionary folder, which no install shares, is filled. Last, an install made before the
program folder moved to lib/lexiquester is moved by the next install, the settings (with the points
left beside them) and the player's dictionaries with it."""

import configparser
import glob
import hashlib
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

from harness import check, finish, private_folder, start_display, stop_all, title_regex, wait_for, skip

BUILD, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])

for tool in ("Xvfb", "xdotool"):
    if not shutil.which(tool):
        skip(f"install test: skipped: {tool} is missing, so this machine cannot provide a display")

ICON_SIZES = (16, 32, 48, 64, 128, 256)

work = tempfile.mkdtemp(prefix="lexiquester-install-")
home = os.path.join(work, "home")
prefix = os.path.join(home, ".local")
processes = []
try:
    # A folder that was there before: the install adds to it, the uninstall leaves it.
    applications = os.path.join(prefix, "share/applications")
    os.makedirs(applications)
    other_entry = os.path.join(applications, "other.desktop")
    with open(other_entry, "w") as f:
        f.write("[Desktop Entry]\n")

    # Installing writes the build's manifest; the developer's own one is kept.
    manifest = os.path.join(BUILD, "install_manifest.txt")
    kept = os.path.join(work, "developer_install_manifest.txt")
    if os.path.exists(manifest):
        shutil.copy2(manifest, kept)
    def install(into):
        return subprocess.run(["cmake", "--install", BUILD, "--prefix", into], check=True, capture_output=True,
                              text=True, env=dict(os.environ, HOME=home)).stdout

    folder = os.path.join(prefix, "lib/lexiquester")
    install(prefix)
    # The player edits the shipped dictionary, the very file the edit button opens; the next install
    # keeps the edit, says so, and still knows the file as its own changed one.
    edited = os.path.join(folder, "dic/dict")
    with open(edited, "ab") as f:
        f.write("ёлка*fir\r\n".encode("cp1251"))
    with open(edited, "rb") as f:
        edit = f.read()
    output = install(prefix)
    check(open(edited, "rb").read() == edit, "a second install keeps the player's edit of dic/dict")
    check(f"Kept (changed since it was installed): {edited}" in output, "and says so")
    if os.path.exists(kept):
        shutil.move(kept, manifest)
    else:
        os.remove(manifest)

    program = os.path.join(folder, "lexiquester")
    command = os.path.join(prefix, "bin/lexiquester")
    entry_path = os.path.join(applications, "lexiquester.desktop")
    check(os.path.isfile(program) and os.path.isfile(os.path.join(folder, "dic/dict")),
          "the program folder holds the program and its dictionary")
    check(os.path.islink(command) and os.path.realpath(command) == os.path.realpath(program),
          "~/.local/bin/lexiquester is a link to the program")
    check(os.path.isfile(entry_path), "the desktop entry is installed")
    icons = os.path.join(prefix, "share/icons/hicolor")
    check(os.path.isfile(os.path.join(icons, "scalable/apps/lexiquester.svg"))
          and all(os.path.isfile(os.path.join(icons, f"{s}x{s}/apps/lexiquester.png")) for s in ICON_SIZES),
          "the icon is installed as SVG and in every PNG size")
    check(os.path.isfile(os.path.join(prefix, "share/man/man6/lexiquester.6.gz")), "the man page is installed")
    metainfo = os.path.join(prefix, "share/metainfo")
    check(os.path.isdir(metainfo) and any(f.endswith(".metainfo.xml") for f in os.listdir(metainfo)),
          "the AppStream metainfo is installed")
    own_manifest = os.path.join(folder, "install_manifest.txt")
    check(os.path.isfile(own_manifest), "the install keeps its manifest in the program folder")
    check(not os.path.exists(os.path.join(prefix, "share/lexiquester")),
          "nothing is installed into share/lexiquester, the packaged game's per-player data folder")

    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(entry_path, encoding="utf-8")
    desktop = entry["Desktop Entry"]
    check(desktop.get("Icon") == "lexiquester" and desktop.get("Type") == "Application", "the entry's keys")
    if shutil.which("desktop-file-validate"):
        result = subprocess.run(["desktop-file-validate", entry_path], capture_output=True, text=True)
        check(result.returncode == 0 and not result.stdout.strip(),
              "desktop-file-validate accepts the entry " + result.stdout)

    # Start it as the desktop would: the Exec line, its field codes dropped.
    display = start_display(processes, "1024x768x24")
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", HOME=home,
               XDG_RUNTIME_DIR=private_folder(os.path.join(work, "runtime")),
               PATH=os.path.join(prefix, "bin") + os.pathsep + os.environ.get("PATH", ""))
    # Nothing of the caller's desktop: neither its session bus nor its accessibility bus.
    for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME",
                 "XDG_DATA_HOME"):
        env.pop(name, None)
    # A keyboard that types the Cyrillic command as well as "?".
    subprocess.run(["setxkbmap", "-layout", "us,ru"], env=env, check=True)

    def xdo(*args):
        return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True).stdout.strip()

    def start(argv):
        game = subprocess.Popen(argv, cwd=work, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(game)
        pid = str(game.pid)
        return game, wait_for(lambda: xdo("search", "--all", "--onlyvisible", "--pid", pid,
                                          "--name", title_regex()), 20)

    game, window = start([word for word in shlex.split(desktop["Exec"]) if not word.startswith("%")])
    check(bool(window), "the installed program opens its window")
    if window:
        xdo("windowfocus", "--sync", window.split()[0])
        xdo("type", "--delay", "20", "?")
        xdo("key", "Return")
        xdo("type", "--delay", "20", "!выход")
        xdo("key", "Return")
        check(wait_for(lambda: game.poll() is not None, 20) and game.returncode == 0, "\"!выход\" ends it")
        check(os.path.isfile(os.path.join(folder, "Settings.ini")), "it keeps Settings.ini beside itself")

    # Started by its command on PATH, the link, it finds its folder: no message box about a missing
    # dictionary stands in front of the window.
    game, window = start(["lexiquester"])
    check(bool(window) and not xdo("search", "--onlyvisible", "--name", "^Lexiquester$"),
          "\"lexiquester\" on PATH starts the game beside its dictionary")
    game.terminate()
    game.wait(10)

    # What the player did meanwhile: a dictionary of their own, the shipped one edited, and a file of
    # the install already deleted by hand.
    mine = os.path.join(folder, "dic/mine")
    with open(mine, "w", encoding="utf-8") as f:
        f.write("слово*word\n")
    shipped = os.path.join(folder, "dic/dict")
    with open(shipped, "ab") as f:
        f.write("ёжик*hedgehog\r\n".encode("cp1251"))
    gone = os.path.join(icons, "16x16/apps/lexiquester.png")
    os.remove(gone)
    with open(own_manifest, encoding="utf-8") as f:
        listed = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    installed = {path for kind, _, path in listed if kind in ("file", "link")}

    # The build folder is out of reach (deleted, say): uninstall finds the install in ~/.local by itself.
    uninstall = [os.path.join(SOURCE, "scripts/uninstall"), os.path.join(work, "deleted-build")]
    result = subprocess.run(uninstall, capture_output=True, text=True, cwd=work, env=dict(os.environ, HOME=home))
    check(result.returncode == 0, "uninstall succeeds " + result.stderr)
    lines = result.stdout.splitlines()
    removed = [line[len("Removed: "):] for line in lines if line.startswith("Removed: ")]
    removed_files = {path for path in removed if not path.endswith("/")}
    removed_folders = {path.rstrip("/") for path in removed if path.endswith("/")}
    check(removed_files == installed - {gone, shipped},
          "uninstall removes and reports exactly the installed files still there: "
          + " ".join(sorted(removed_files ^ (installed - {gone, shipped}))))
    check(not any(os.path.lexists(path) for path in removed_files | removed_folders),
          "what it reports removed is gone")
    check(any(line.startswith("Kept") and line.endswith(shipped) for line in lines),
          "uninstall keeps, and says so, the shipped dictionary the player edited")
    check(all(os.path.isfile(path) for path in (os.path.join(folder, "Settings.ini"), mine, shipped)),
          "uninstall keeps Settings.ini and the player's dictionaries")
    check(os.path.isfile(other_entry) and applications not in removed_folders,
          "uninstall leaves the folder that was there before, and what it holds")
    check(not os.path.exists(os.path.join(prefix, "share/icons")) and not os.path.exists(os.path.join(prefix, "bin"))
          and not os.path.exists(os.path.join(prefix, "share/man")),
          "uninstall removes the folders the first install created, once empty")
    check(os.path.isdir(os.path.join(folder, "dic")), "the dictionary folder stays while it holds the player's files")

    result = subprocess.run(uninstall, capture_output=True, text=True, cwd=work, env=dict(os.environ, HOME=home))
    check(result.returncode != 0 and "Removed" not in result.stdout,
          "a second uninstall finds nothing installed and removes nothing")
    check(open(shipped, "rb").read().startswith(edit), "after install, install and uninstall the edit survives")

    # The packaged game, started by the same player: its program folder is not the player's, so its
    # dictionaries go to ~/.local/share/lexiquester/dic, which the install never touched. That
    # folder existing but empty (as an uninstall of an older version left it) is filled again.
    # The Debian package itself where `make package` has built it, else its layout made here.
    package = os.path.join(work, "package/usr")
    debs = glob.glob(os.path.join(BUILD, "package/lexiquester_*.deb"))
    if debs and shutil.which("dpkg-deb"):
        subprocess.run(["dpkg-deb", "-x", debs[0], os.path.join(work, "package")], check=True)
    else:
        print("note: no Debian package built (`make package`): its layout is made here")
        os.makedirs(os.path.join(package, "games"))
        os.makedirs(os.path.join(package, "share/lexiquester/dic"))
        shutil.copy2(os.path.join(BUILD, "lexiquester"), os.path.join(package, "games"))
        shutil.copy2(os.path.join(SOURCE, "dic/dict"), os.path.join(package, "share/lexiquester/dic"))
    own_dic = os.path.join(home, ".local/share/lexiquester/dic")
    os.makedirs(own_dic)
    game, window = start([os.path.join(package, "games/lexiquester")])
    check(bool(window) and not xdo("search", "--onlyvisible", "--name", "^Lexiquester$"),
          "the packaged game starts with no message box")
    if window:
        xdo("windowfocus", "--sync", window.split()[0])
        xdo("type", "--delay", "20", "!выход")
        xdo("key", "Return")
    check(wait_for(lambda: game.poll() is not None, 20) and game.returncode == 0, "\"!выход\" ends it")
    with open(os.path.join(SOURCE, "dic/dict"), "rb") as f:
        check(os.path.isfile(os.path.join(own_dic, "dict")) and open(os.path.join(own_dic, "dict"), "rb").read()
              == f.read(), "the player's empty dictionary folder is filled with the shipped dictionary")
    check(open(shipped, "rb").read().startswith(edit), "the installed game's edited dictionary is untouched")

    # An install of the earlier layout, program folder share/lexiquester, with the player's
    # Settings.ini and an edited dictionary in it: the next install moves it to lib/lexiquester.
    earlier = os.path.join(work, "earlier/.local")
    old = os.path.join(earlier, "share/lexiquester")
    os.makedirs(os.path.join(old, "dic"))
    shutil.copy2(os.path.join(BUILD, "lexiquester"), old)
    shutil.copy2(os.path.join(SOURCE, "dic/dict"), os.path.join(old, "dic"))
    lines = []
    for name in ("lexiquester", "dic/dict"):
        with open(os.path.join(old, name), "rb") as f:
            lines.append(f"file\t{hashlib.sha256(f.read()).hexdigest()}\t{os.path.join(old, name)}")
    lines += [f"dir\t-\t{old}/dic", f"file\t-\t{old}/install_manifest.txt"]
    with open(os.path.join(old, "install_manifest.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(old, "dic/dict"), "ab") as f:
        f.write("ёлка*fir\r\n".encode("cp1251"))
    with open(os.path.join(old, "Settings.ini"), "w") as f:
        f.write("[settings]\noch=77\n")
    # What games left beside it when another held the folder's lock: points not yet counted, points a
    # save counted in this very file (its mark names the file), and one cut short while being written.
    identity = os.stat(os.path.join(old, "Settings.ini")).st_ino
    sides = {"Settings.ini.pending-a1": "[settings]\noch=5\n3=500000\n",
             f"Settings.ini.pending-b2.counted-{identity}": "[settings]\noch=1000\n"}
    for name, text in sides.items():
        with open(os.path.join(old, name), "w") as f:
            f.write(text)
    cut_short = "Settings.ini.pending-c3.tmp-d4"
    with open(os.path.join(old, cut_short), "w") as f:
        f.write("[settings]\noch=")
    output = install(earlier)
    new = os.path.join(earlier, "lib/lexiquester")
    check(not os.path.exists(os.path.join(old, "lexiquester")) and not os.path.exists(
        os.path.join(old, "install_manifest.txt")), "the earlier install's program goes")
    check(os.path.isfile(os.path.join(new, "Settings.ini")) and "och=77" in open(os.path.join(new, "Settings.ini")).read()
          and not os.path.exists(os.path.join(old, "Settings.ini")), "its Settings.ini moves into lib/lexiquester")
    def moved(name, text):
        path = os.path.join(new, name)
        return os.path.isfile(path) and open(path).read() == text and not os.path.exists(os.path.join(old, name))
    check(all(moved(name, text) for name, text in sides.items())
          and os.stat(os.path.join(new, "Settings.ini")).st_ino == identity,
          "the points left beside it move along, the counted mark still naming the file")
    check(os.path.isfile(os.path.join(old, cut_short)) and not os.path.exists(os.path.join(new, cut_short)),
          "a side file cut short while being written stays where it was")
    # The game's own save there counts the points left beside the file once, the counted ones not again.
    saver = os.path.join(BUILD, "tests/settings_saver")
    if os.access(saver, os.X_OK):
        check(subprocess.run([saver, "--save", os.path.join(new, "Settings.ini"), "0"],
                             stdout=subprocess.DEVNULL).returncode == 0,
              "a save in the new program folder")
        text = open(os.path.join(new, "Settings.ini")).read()
        check("\noch=82\n" in text and "\n3=500000\n" in text
              and not any(name.startswith("Settings.ini.pending-") for name in os.listdir(new)),
              "it counts the moved points once, and the side files go")
    else:
        print(f"skip the save in the new folder: no {saver}")
    with open(os.path.join(old, "dic/dict"), "rb") as f:
        old_edit = f.read()
    check(open(os.path.join(new, "dic/dict"), "rb").read() == old_edit,
          "the player's edited dictionary comes along, and the next install keeps it")
    check(old_edit.endswith("ёлка*fir\r\n".encode("cp1251")), "and stays where the packaged game reads it")
finally:
    stop_all(processes)
    shutil.rmtree(work, ignore_errors=True)

finish("install test")
