"""Checks a built Debian package of the game: unpacks it (dpkg-deb -x), looks at every file a player's
system gets from it, reads both manual pages as man shows them in a C and a UTF-8 locale, runs the
validators that are installed (lintian --pedantic, desktop-file-validate, appstreamcli) and starts the
unpacked program under Xvfb with a private home and XDG folders, as a player who cannot write into the
program's folder (nobody, when run as root), sees its window and closes it as the window's close
button does.

Usage: package.py DEB VERSION [SHIPPED_DICTIONARY_FOLDER]
Builds nothing: `make package` writes the .deb (and its -dbgsym .deb beside it)."""

import configparser
import ctypes
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

from harness import check, finish, is_utf8, start_display, stop_all, wait_for, skip

if len(sys.argv) < 3:
    print("usage: package.py DEB VERSION [SHIPPED_DICTIONARY_FOLDER]")
    sys.exit(2)
DEB = sys.argv[1]
VERSION = sys.argv[2]
SHIPPED_DICTIONARIES = sys.argv[3] if len(sys.argv) > 3 else None

if not os.path.isfile(DEB):
    print(f"package test: skipped: {DEB} is missing; `make package` builds it")
    sys.exit(77)
for tool, why in (("dpkg-deb", "to unpack the package"), ("Xvfb", "to provide a display"),
                  ("xdotool", "to find the window")):
    if not shutil.which(tool):
        skip(f"package test: skipped: {tool} is missing, {why} (make deps installs it)")

MAIN_CATEGORIES = {"AudioVideo", "Audio", "Video", "Development", "Education", "Game", "Graphics",
                   "Network", "Office", "Science", "Settings", "System", "Utility"}
ICON_SIZES = (16, 32, 48, 64, 128, 256)
COMMANDS = ("!поехали", "!пауза", "!продолжим", "!топ", "!выход")


def elf_sections(path):
    """The section names of a 64-bit little-endian ELF file, and the contents of each."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        return {}
    shoff = int.from_bytes(data[0x28:0x30], "little")
    shentsize = int.from_bytes(data[0x3A:0x3C], "little")
    shnum = int.from_bytes(data[0x3C:0x3E], "little")
    shstrndx = int.from_bytes(data[0x3E:0x40], "little")
    headers = []
    for i in range(shnum):
        h = data[shoff + i * shentsize: shoff + (i + 1) * shentsize]
        headers.append((int.from_bytes(h[0:4], "little"), int.from_bytes(h[4:8], "little"),
                        int.from_bytes(h[0x18:0x20], "little"), int.from_bytes(h[0x20:0x28], "little")))
    names_offset = headers[shstrndx][2]
    sections = {}
    for name_index, kind, offset, size in headers:
        end = data.index(b"\0", names_offset + name_index)
        name = data[names_offset + name_index:end].decode()
        sections[name] = data[offset:offset + size] if kind != 8 else b""  # 8: SHT_NOBITS
    return sections


def build_id(sections):
    note = sections.get(".note.gnu.build-id", b"")
    if len(note) < 16:
        return ""
    name_size = int.from_bytes(note[0:4], "little")
    desc_size = int.from_bytes(note[4:8], "little")
    start = 12 + (name_size + 3) // 4 * 4
    return note[start:start + desc_size].hex()


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


def close_window(display_name, window):
    """Asks a window to close as its close button does (WM_DELETE_WINDOW), with no window manager."""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(display_name.encode())
    if not display:
        return False
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", False)
    event.xclient.format = 32
    event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", False)
    event.xclient.data[1] = 0  # CurrentTime
    sent = xlib.XSendEvent(display, window, False, 0, ctypes.byref(event))
    xlib.XFlush(display)
    xlib.XCloseDisplay(display)
    return bool(sent)


work = tempfile.mkdtemp(prefix="lexiquester-package-")
root = os.path.join(work, "root")
read_only = [os.path.join(root, "usr/games"), os.path.join(root, "usr/share/lexiquester")]
processes = []
try:
    # The package's own record: name, section, and the libraries dpkg-shlibdeps found in the binary.
    def field(name):
        return subprocess.run(["dpkg-deb", "--field", DEB, name], capture_output=True, text=True).stdout.strip()

    check(field("Package") == "lexiquester" and field("Section") == "games", "the package's name and section")
    check(field("Version") == VERSION, f"the package's version {field('Version')} is the project's {VERSION}")
    # Debian 13 renamed some libraries for the 64-bit time (libsndfile1t64).
    depends = [re.sub(r"t64$", "", d.split()[0]) for d in field("Depends").split(", ")]
    recommends = [d.split()[0] for d in field("Recommends").split(", ")]
    check(all(lib in depends for lib in ("libqt6widgets6", "libsndfile1", "libpulse0")),
          "its dependencies are the libraries the program and its sound plugin link to: " + field("Depends"))
    servers = ("pulseaudio", "pipewire-pulse", "pipewire", "libcanberra-pulse")
    check("qt6-wayland" in recommends and not [d for d in depends + recommends if d in servers],
          "Qt's Wayland plugin is recommended, not required, and no sound server is asked for: "
          + field("Depends") + "; " + field("Recommends"))
    check(not [d for d in depends if "multimedia" in d], "no Qt Multimedia: " + field("Depends"))
    check(all(not re.search(r"example\.|placeholder", field(f), re.I) for f in ("Maintainer", "Homepage")),
          "no placeholder address in the package's record")

    subprocess.run(["dpkg-deb", "-x", DEB, root], check=True)
    listing = subprocess.run(["dpkg-deb", "-c", DEB], capture_output=True, text=True, check=True).stdout
    paths = [line.split(None, 5)[5].split(" -> ")[0] for line in listing.splitlines() if line.strip()]
    check(all(p.startswith("./usr/") or p in ("./", "./usr/") for p in paths), "everything lies under /usr")
    check(all(line.split()[1] == "root/root" for line in listing.splitlines() if line.strip()),
          "everything belongs to root")

    # The program: in /usr/games, stripped, its symbols in the -dbgsym package beside this one.
    program = os.path.join(root, "usr/games/lexiquester")
    check(os.path.isfile(program) and os.access(program, os.X_OK), "the program is /usr/games/lexiquester")
    sections = elf_sections(program) if os.path.isfile(program) else {}
    check(bool(sections) and ".debug_info" not in sections and ".symtab" not in sections,
          "the program is stripped")
    check(".gnu_debuglink" in sections, "the program names its separate debug symbols")
    ids = build_id(sections)
    dbgsym = re.sub(r"_([^_]+)_([^_]+)\.deb$", r"-dbgsym_\1_\2.deb", os.path.basename(DEB))
    dbgsym = os.path.join(os.path.dirname(DEB), dbgsym)
    if check(os.path.isfile(dbgsym), "the debug symbols package lies beside the package"):
        symbols_root = os.path.join(work, "dbgsym")
        subprocess.run(["dpkg-deb", "-x", dbgsym, symbols_root], check=True)
        symbols = os.path.join(symbols_root, "usr/lib/debug/.build-id", ids[:2], ids[2:] + ".debug")
        check(bool(ids) and ".debug_info" in elf_sections(symbols) if os.path.isfile(symbols) else False,
              "the debug symbols package holds the program's symbols under its build ID " + ids)
    check(bool(sections) and ".comment" not in sections, "the program has no .comment section")

    # Every library the program and its sound plugin link to comes with a package it depends on.
    plugins = [os.path.join(dirpath, f) for dirpath, _, files in os.walk(os.path.join(root, "usr/lib"))
               for f in files if f == "lexiquester-sound.so"]
    check(len(plugins) == 1, "the sound plugin is in /usr/lib/<multiarch>/lexiquester: " + " ".join(plugins))
    libraries = {}
    for line in subprocess.run(["ldconfig", "-p"], capture_output=True, text=True).stdout.splitlines()[1:]:
        name, _, path = line.strip().partition(" => ")
        if "x86-64" in name or "64bit" in name or "," not in name:
            libraries.setdefault(name.split()[0], path)
    for binary in [program] + plugins:
        needed = subprocess.run(["objdump", "-p", binary], capture_output=True, text=True).stdout
        for soname in re.findall(r"NEEDED\s+(\S+)", needed):
            path = libraries.get(soname, soname)
            owner = ""
            for candidate in (path, os.path.realpath(path)):  # dpkg knows /lib/... as the package has it
                found = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
                if found.returncode == 0:
                    owner = found.stdout.split(":")[0]
                    break
            check(re.sub(r"t64$", "", owner) in depends, f"{os.path.basename(binary)} links {soname}, of {owner or '?'}, "
                                    "which the package depends on")

    # The shipped dictionary, where the program looks when none lies beside it.
    shipped = os.path.join(root, "usr/share/lexiquester/dic")
    names = sorted(os.listdir(shipped)) if os.path.isdir(shipped) else []
    check("dict" in names and "russian" in names, "the shipped dictionaries are in /usr/share/lexiquester/dic: "
          + " ".join(names))
    if SHIPPED_DICTIONARIES:
        for name in names:
            with open(os.path.join(SHIPPED_DICTIONARIES, name), "rb") as a, open(os.path.join(shipped, name), "rb") as b:
                check(a.read() == b.read(), f"the shipped dictionary {name} is the one of the sources")
    for name in names:
        with open(os.path.join(shipped, name), "rb") as f:
            data = f.read()
        check(is_utf8(data) and b"\r" not in data and data.endswith(b"\n"), f"the dictionary {name} is UTF-8 with LF line ends")
    check(sorted(os.listdir(os.path.join(root, "usr/share/lexiquester"))) == ["dic"],
          "the package brings no settings and no install manifest")

    # The menu entry: one main category, starting the packaged program, with its icon in every size.
    entry_path = os.path.join(root, "usr/share/applications/lexiquester.desktop")
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(entry_path, encoding="utf-8")
    desktop = entry["Desktop Entry"] if entry.has_section("Desktop Entry") else {}
    categories = [c for c in desktop.get("Categories", "").split(";") if c]
    check([c for c in categories if c in MAIN_CATEGORIES] == ["Game"] and len(categories) > 1,
          "the entry has one main category, Game, and an additional one: " + desktop.get("Categories", ""))
    check(desktop.get("Exec", "").strip('"') == "/usr/games/lexiquester", "the entry starts /usr/games/lexiquester")
    icons = os.path.join(root, "usr/share/icons/hicolor")
    check(os.path.isfile(os.path.join(icons, "scalable/apps", desktop.get("Icon", "?") + ".svg")),
          "the entry's icon is there as SVG")
    for size in ICON_SIZES:
        check(png_size(os.path.join(icons, f"{size}x{size}/apps/lexiquester.png")) == (size, size),
              f"the icon is there as a {size}x{size} PNG")

    # The AppStream metainfo: the entry it describes, a description in both languages, a screenshot.
    metainfo_folder = os.path.join(root, "usr/share/metainfo")
    metainfo = [os.path.join(metainfo_folder, f) for f in os.listdir(metainfo_folder)
                if f.endswith(".metainfo.xml")] if os.path.isdir(metainfo_folder) else []
    if check(len(metainfo) == 1, "one AppStream metainfo file"):
        component = ElementTree.parse(metainfo[0]).getroot()
        lang = "{http://www.w3.org/XML/1998/namespace}lang"
        check(os.path.basename(metainfo[0]) == component.findtext("id") + ".metainfo.xml",
              "the metainfo file is named by its ID")
        check(component.findtext("launchable") == "lexiquester.desktop", "the metainfo names the menu entry")
        paragraphs = component.findall("description/p")
        check(any(p.get(lang) is None for p in paragraphs) and any(p.get(lang) == "ru" for p in paragraphs),
              "the metainfo describes the game in English and in Russian")
        check(component.findtext("project_license") == "GPL-3.0-or-later", "the metainfo's project licence is GPL-3.0-or-later")
        check(component.findtext("metadata_license") in ("FSFAP", "CC0-1.0"), "the metainfo's own licence is FSFAP or CC0-1.0")
        check("." not in component.findtext("id") or not re.search(r"(^|\.)example(\.|$)", component.findtext("id")),
              "the AppStream ID names no placeholder domain: " + component.findtext("id"))
        with open(metainfo[0], encoding="utf-8") as f:
            text = f.read()
        urls = re.findall(r"https?://[^<\s\"]+", text)
        check(not [u for u in urls if re.search(r"example\.|localhost", u)], "no placeholder URL in the metainfo: "
              + " ".join(urls))
        images = [i.text or "" for i in component.findall("screenshots/screenshot/image")]
        check(all(i.startswith("https://") for i in images), "a screenshot, if any, is named by an https URL")

    # The man pages, English and Russian: section 6, compressed without a name or a time, about the
    # game's commands, options, files and keyboard layout; as man shows them in a login without LANG and
    # in a UTF-8 one, with no troff warning, and with SEE ALSO naming files the package has.
    pages = {"en": os.path.join(root, "usr/share/man/man6/lexiquester.6.gz"),
             "ru": os.path.join(root, "usr/share/man/ru/man6/lexiquester.6.gz")}
    for language, man in pages.items():
        if not check(os.path.isfile(man), f"the {language} man page is in section 6"):
            continue
        with open(man, "rb") as f:
            head = f.read(10)
        check(head[3] & 0x08 == 0 and head[4:8] == b"\0\0\0\0", f"the {language} man page is compressed with gzip -n")
        with gzip.open(man, "rb") as f:
            raw = f.read()
        try:
            page = raw.decode("utf-8").replace("\\-", "-")
        except UnicodeDecodeError:
            page = ""
        check(bool(page), f"the {language} man page is UTF-8")
        check(all(c in page for c in COMMANDS + ("--help", "--version", "Settings.ini", "XDG_CONFIG_HOME", "setxkbmap")),
              f"the {language} man page tells the commands, the options, the files and the keyboard layout")
        named = re.findall(r"/usr/share/doc/lexiquester/[\w.]+", page)
        check(bool(named) and all(os.path.isfile(root + path) for path in named),
              f"the {language} man page's SEE ALSO names files the package has: " + " ".join(named))
        if shutil.which("man"):
            for locale in ("C", "C.UTF-8"):
                env = {"PATH": os.environ["PATH"], "MANPATH": os.path.join(root, "usr/share/man"), "LANG": locale,
                       "LC_ALL": locale, "MANWIDTH": "80", "MAN_DISABLE_SECCOMP": "1", "HOME": work}
                shown = subprocess.run(["man", "-L", language, "lexiquester"], env=env, capture_output=True,
                                       text=True, errors="replace")
                # Without UTF-8 the Cyrillic letters are spelt in Latin ones, not dropped.
                expected = "!poekhali" if locale == "C" else "!поехали"
                check(shown.returncode == 0 and not shown.stderr.strip() and expected in re.sub(r".\x08", "", shown.stdout),
                      f"man -L {language} in the {locale} locale shows the page without warnings "
                      f"({expected}): {shown.stderr.strip()[:300]}")
        else:
            print("note: man is missing (package man-db): the pages are not shown as man shows them")
    with open(os.path.join(root, "usr/share/doc/lexiquester/copyright"), encoding="utf-8") as f:
        copyright_text = f.read()
    check(copyright_text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
          and "License: GPL-3.0-or-later" in copyright_text and "Files: dic/russian" in copyright_text,
          "the copyright file is DEP-5: GPL-3.0-or-later, and the dictionary russian's own licence")
    check("changelog.gz" in os.listdir(os.path.join(root, "usr/share/doc/lexiquester")), "the package has its changelog")

    # The validators a distribution runs, where they are installed.
    if shutil.which("lintian"):
        # The source package beside the binaries, where make package built it.
        source = os.path.join(os.path.dirname(DEB), f"lexiquester_{VERSION}.dsc")
        result = subprocess.run(["lintian", "--pedantic", "-I", DEB, dbgsym] +
                                ([source] if os.path.exists(source) else []), capture_output=True, text=True)
        check(os.path.exists(source), "the source package is built beside the binaries")
        # Accepted: AppStream's validator naming the ID that is no reverse domain name and the missing
        # homepage (Debian 13 on; docs/packaging.md), and, from a lintian that knows an older policy than
        # the package follows (Debian 12's), saying so.
        # Unstable's lintian adds three that one source for Debian 12 as well cannot avoid (docs/packaging.md).
        accepted = ("newer-standards-version", "appstream-metadata-validation-failed",
                    "out-of-date-standards-version", "package-uses-old-debhelper-compat-version",
                    "redundant-priority-optional-field")
        tags = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "P:", "X:")]
        # The sound plugin's memcpy, memmove and memset calls have no checked variant to call: their
        # sizes are the sound library's buffers, which the compiler cannot bound (docs/packaging.md).
        plugin = "hardening-no-fortify-functions [usr/lib/"
        found = [line for line in tags if not any(f": {tag}" in line for tag in accepted)
                 and not (plugin in line and line.rstrip().endswith("/lexiquester/lexiquester-sound.so]"))]
        check(not found, "lintian --pedantic -I finds nothing but the accepted tags: " + " ".join(found))
        for line in tags:
            print("note: lintian: " + line)
    if shutil.which("desktop-file-validate"):
        result = subprocess.run(["desktop-file-validate", entry_path], capture_output=True, text=True)
        check(result.returncode == 0 and not result.stdout.strip(), "desktop-file-validate accepts the entry " + result.stdout)
    if shutil.which("appstreamcli") and metainfo:
        # The ID is not a reverse domain name and there is no homepage: the project has neither
        # (docs/packaging.md). AppStream 1.0 (Debian 13) names the missing homepage, 0.16 does not.
        result = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo[0]],
                                capture_output=True, text=True)
        problems = [line.strip() for line in result.stdout.splitlines() if re.match(r"\s*[EW]: ", line)]
        unexplained = [line for line in problems
                       if not re.search(r": (cid-desktopapp-is-not-rdns|url-homepage-missing)\b", line)]
        check(not unexplained and (result.returncode == 0 or problems),
              "appstreamcli finds nothing in the metainfo but the ID and the homepage " + result.stdout)

    # The program from the unpacked package, with a home and XDG folders of its own, run as a player
    # who may not write into the program's folder (as after installing the package): as root, it runs
    # as nobody.
    home = os.path.join(work, "home")
    runtime = os.path.join(work, "runtime")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    player = []
    if os.geteuid() == 0 and shutil.which("setpriv"):
        os.chmod(work, 0o755)
        for folder in (home, runtime):
            os.chown(folder, 65534, 65534)
        player = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]
    elif os.geteuid() == 0:
        print("note: setpriv is missing: the program runs as root, so its folder is writable")
    else:
        # Unpacked by this user, the folders are this user's: made read-only as installed ones are.
        for folder in read_only:
            os.chmod(folder, 0o555)
    display = start_display(processes, "1024x768x24")
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", HOME=home, XDG_RUNTIME_DIR=runtime,
               XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_STATE_HOME=os.path.join(home, ".local/state"))
    game = subprocess.Popen(player + [program], cwd=home, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    processes.append(game)

    def visible(name):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=env,
                             capture_output=True, text=True).stdout.split()
        return int(out[0]) if out else 0

    def settle(done, when):
        """Waits for done(), closing the message boxes (named "Lexiquester") that come first, such as
        one about a dictionary the program cannot open; returns what done() returned."""
        for closed in range(6):
            value = wait_for(lambda: done() or visible("^Lexiquester$"), timeout=15)
            if done() or not value or closed == 5:
                if closed:
                    print(f"note: the program showed {closed} message box(es) {when}")
                return done()
            box = visible("^Lexiquester$")
            close_window(display, box)
            wait_for(lambda: visible("^Lexiquester$") != box)
        return done()

    window = settle(lambda: visible("^Lexiquester v\\."), "before its window")
    check(bool(window), "the program from the package opens its window \"Lexiquester v.…\"")
    if window:
        close_window(display, window)
        check(settle(lambda: game.poll() is not None, "on closing") and game.returncode == 0,
              "closing the window ends the program cleanly")
finally:
    stop_all(processes)
    for folder in read_only:
        if os.path.isdir(folder):
            os.chmod(folder, 0o755)
    shutil.rmtree(work, ignore_errors=True)

finish("package test")
