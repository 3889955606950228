"""Lexiquester on a desktop with a window manager: the real program under openbox on Xvfb.
The window's outer rectangle is measured from outside (the client's root position and size,
widened by _NET_FRAME_EXTENTS); focus, text and scroll positions are read through AT-SPI.
Usage: desktop.py PROGRAM DICTIONARY"""

import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from harness import require  # noqa: E402

require("desktop", ("Xvfb", "openbox", "wmctrl", "xdotool", "xwininfo", "xprop", "xwd", "xwdtopnm", "setxkbmap",
                    "dbus-daemon"), accessibility=True)
import pyatspi  # noqa: E402

from desk import Desktop  # noqa: E402
from harness import check, failures, find_node as find, finish, title_regex, wait_for  # noqa: E402

PROGRAM, DICTIONARY = (os.path.abspath(path) for path in sys.argv[1:3])
SCREEN = (1280, 800)

desk = Desktop(window_manager="openbox", size=f"{SCREEN[0]}x{SCREEN[1]}x24")
env = desk.env
game = desk.program_folder(PROGRAM, DICTIONARY)
settings_path = os.path.join(game, "Settings.ini")


def run(*args):
    return subprocess.run(list(args), env=env, capture_output=True, text=True)


def xdo(*args):
    return run("xdotool", *args).stdout.strip()


def frame_extents(wid):
    out = run("xprop", "-id", wid, "_NET_FRAME_EXTENTS").stdout
    if "=" not in out:
        return None
    return tuple(int(v) for v in out.split("=", 1)[1].replace(",", " ").split())


def outer(wid):
    """The outer rectangle (x, y, width, height), frame included; None while the frame is unknown."""
    extents = frame_extents(wid)
    info = run("xwininfo", "-id", wid).stdout
    values = {}
    for line in info.splitlines():
        line = line.strip()
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            if line.startswith(key + ":"):
                values[key] = int(line.split(":", 1)[1])
    if extents is None or len(values) < 4:
        return None
    left, right, top, bottom = extents
    return (values["Absolute upper-left X"] - left, values["Absolute upper-left Y"] - top,
            values["Width"] + left + right, values["Height"] + top + bottom)


def orange_pixels(rect):
    """How many pixels of the screen rectangle are near the player's orange (255, 114, 10),
    read from a dump of the root window (xwd, turned into plain RGB by xwdtopnm)."""
    dump = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True).stdout
    image = subprocess.run(["xwdtopnm"], input=dump, capture_output=True).stdout
    # A binary PPM: "P6", width, height, maximum value, one blank, then the samples: a byte
    # each up to a maximum of 255, two (most significant first) above.
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", image)
    if not header:
        return -1
    width, height, maximum = (int(v) for v in header.groups())
    size = 1 if maximum < 256 else 2
    pixels = image[header.end():]
    count = 0
    left, right = max(0, rect.x), min(width, rect.x + rect.width)
    for y in range(max(0, rect.y), min(height, rect.y + rect.height)):
        row = pixels[(y * width + left) * 3 * size:(y * width + right) * 3 * size]
        for i in range(0, len(row), 3 * size):
            r, g, b = row[i], row[i + size], row[i + 2 * size]
            if r > 200 and 70 < g < 160 and g - b > 60:
                count += 1
    return count


def shot(name):
    """A screenshot for a developer who asks for them (DESKTOP_SHOTS=folder)."""
    folder = os.environ.get("DESKTOP_SHOTS")
    if folder and shutil.which("import"):
        run("import", "-window", "root", os.path.join(folder, name + ".png"))


def centred(width, height):
    return (max(0, (SCREEN[0] - width) // 2), max(0, (SCREEN[1] - height) // 2), width, height)


def stored_position():
    """X, Y, W, H as the settings file holds them."""
    values = {}
    section = None
    with open(settings_path, encoding="latin-1") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                section = line.strip("[]").lower()
            elif section == "position" and "=" in line:
                key, value = line.split("=", 1)
                values[key.strip().upper()] = int(value)
    return tuple(values.get(k) for k in ("X", "Y", "W", "H"))


def write_position(x, y, w, h):
    with open(settings_path, "w", encoding="latin-1") as f:
        f.write(f"[Position]\nX={x}\nY={y}\nH={h}\nW={w}\n")


def showing_dialog(node):
    return node.getRole() == pyatspi.ROLE_DIALOG and node.getState().contains(pyatspi.STATE_SHOWING)


def named(name, role=None):
    return lambda n: n.name == name and (role is None or n.getRole() == role)


class Game:
    starts = 0

    def __init__(self, accessible=True):
        Game.starts += 1
        self.log = os.path.join(desk.work, f"lexiquester-{Game.starts}.log")
        with open(self.log, "w") as log:
            self.process = desk.start([os.path.join(game, "lexiquester")], cwd=desk.work, stdout=log,
                                      stderr=subprocess.STDOUT)
        pid = str(self.process.pid)
        found = wait_for(lambda: xdo("search", "--all", "--onlyvisible", "--pid", pid, "--name", title_regex()), 20)
        self.window = found.split()[0] if found else None
        self.app = wait_for(self._application, 20) if self.window and accessible else None
        self.ready = bool(self.window and (self.app or not accessible))

    def _application(self):
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == self.process.pid and \
                        find(app, named("Поле ввода")) is not None:
                    return app
            except Exception:
                pass
        return None

    def node(self, name, role=None):
        return find(self.app, named(name, role))

    def focused(self):
        # A box's list keeps the focused state it had while open: its list and items do not count.
        node = find(self.app, lambda n: n.getState().contains(pyatspi.STATE_FOCUSED) and
                    n.getRole() not in (pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_ITEM))
        return node.name if node is not None else None

    def extents(self, name):
        return self.node(name).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)

    def click(self, name):
        e = self.extents(name)
        xdo("mousemove", "--sync", str(e.x + min(10, e.width // 2)), str(e.y + e.height // 2))
        xdo("click", "1")

    def wait_outer(self, expected, timeout=10):
        wait_for(lambda: outer(self.window) == expected, timeout)
        return outer(self.window)

    def transcript_text(self):
        text = self.node("Журнал чата").queryText()
        return text.getText(0, text.characterCount)

    def input_text(self):
        text = self.node("Поле ввода").queryText()
        return text.getText(0, text.characterCount)

    def type(self, text, enter=True):
        xdo("windowactivate", "--sync", self.window)
        xdo("type", "--delay", "15", text)
        if enter:
            xdo("key", "Return")

    def shows_player_line(self):
        """Whether the chat shows the player's name in the player's colour (orange) on screen.
        The accessible text's character extents of this view do not follow its scrolling, so
        the screen is read."""
        view = self.node("Журнал чата").queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return orange_pixels(view) > 10

    def close_button(self):
        run("wmctrl", "-i", "-c", self.window)
        return self.wait_exit()

    def quit_command(self):
        self.type("!выход")
        return self.wait_exit()

    def wait_exit(self):
        try:
            code = self.process.wait(20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            code = None
        with open(self.log, encoding="utf-8", errors="replace") as log:
            self.errors = log.read()
        return code


def started(what, accessible=True):
    g = Game(accessible)
    check(g.ready, f"{what}: the window opens" + (" and is on the accessibility bus" if accessible else "") +
          f" ({g.window}, {g.app})")
    if not g.ready:
        desk.close(show_logs=True)
        finish("desktop")
    return g


try:
    # The first start: an outer 800 x 450, centred; the chat as wide as the outer width allows.
    g = started("first start")
    check(g.wait_outer(centred(800, 450)) == centred(800, 450),
          f"the first start opens an outer 800 × 450, centred ({outer(g.window)})")
    check(frame_extents(g.window) == (1, 1, 20, 5), f"openbox frames it ({frame_extents(g.window)})")
    chat = g.extents("Журнал чата")
    line = g.extents("Поле ввода")
    check((chat.width, line.width) == (552, 552), f"the chat is 552 wide ({chat.width}, {line.width})")
    check(g.focused() == "Поле ввода", "the input line holds the focus")
    g.type("привет")
    wait_for(lambda: "<Вы> привет" in g.transcript_text(), 10)
    shot("player-line")
    check(wait_for(g.shows_player_line, 5), "a player line is seen on screen in the player's colour")
    check(g.close_button() == 0, "the close button ends the program")
    check(stored_position() == (240, 175, 800, 450), f"the outer rectangle is saved ({stored_position()})")

    # Several starts in a row leave the size as it was; the close button and "!выход" save the same.
    files = []
    for number in range(3):
        g = started(f"start {number + 2}")
        check(g.wait_outer(centred(800, 450)) == centred(800, 450),
              f"start {number + 2} opens an outer 800 × 450 again ({outer(g.window)})")
        code = g.close_button() if number % 2 == 0 else g.quit_command()
        check(code == 0, "the program ends")
        with open(settings_path, "rb") as f:
            files.append(f.read())
    check(stored_position() == (240, 175, 800, 450), f"the size stays over the starts ({stored_position()})")
    check(files[0] == files[1] == files[2], "the close button and \"!выход\" leave identical files")

    # A resize by the player is saved as the outer size and comes back, centred.
    g = started("resize")
    g.wait_outer(centred(800, 450))
    run("wmctrl", "-i", "-r", g.window, "-e", "0,-1,-1,998,575")
    check(g.wait_outer((240, 175, 1000, 600)) == (240, 175, 1000, 600), f"resized ({outer(g.window)})")
    chat = g.extents("Журнал чата")
    check(chat.width == 752, f"the chat follows the outer width ({chat.width})")
    shot("resized")
    g.close_button()
    check(stored_position() == (240, 175, 1000, 600), f"the new outer size is saved ({stored_position()})")
    g = started("after the resize")
    check(g.wait_outer(centred(1000, 600)) == centred(1000, 600),
          f"the next start opens the outer 1000 × 600, centred ({outer(g.window)})")

    # Maximised at shutdown: the maximised rectangle with the maximised frame.
    run("wmctrl", "-i", "-r", g.window, "-b", "add,maximized_vert,maximized_horz")
    check(g.wait_outer((0, 0) + SCREEN) == (0, 0) + SCREEN, f"maximised ({outer(g.window)})")
    shot("maximised")
    check(frame_extents(g.window) == (0, 0, 19, 0), f"the maximised frame ({frame_extents(g.window)})")
    g.close_button()
    check(stored_position() == (0, 0) + SCREEN, f"the maximised rectangle is saved ({stored_position()})")
    g = started("after maximised")
    check(g.wait_outer((0, 0) + SCREEN) == (0, 0) + SCREEN, f"it opens as large, centred ({outer(g.window)})")
    state = run("xprop", "-id", g.window, "_NET_WM_STATE").stdout
    check("MAXIMIZED" not in state, f"and not maximised ({state.strip()})")
    g.close_button()

    # Minimised at shutdown: the rectangle it had before.
    write_position(0, 0, 1000, 600)
    g = started("minimised")
    g.wait_outer(centred(1000, 600))
    xdo("windowminimize", "--sync", g.window)
    wait_for(lambda: "HIDDEN" in run("xprop", "-id", g.window, "_NET_WM_STATE").stdout, 5)
    g.close_button()
    check(stored_position() == centred(1000, 600), f"the rectangle before minimising is saved ({stored_position()})")

    # The minimum is an outer 800 x 450; a stored size larger than the screen is capped to it.
    write_position(0, 0, 700, 300)
    g = started("small stored size")
    check(g.wait_outer(centred(800, 450)) == centred(800, 450), f"raised to the minimum ({outer(g.window)})")
    run("wmctrl", "-i", "-r", g.window, "-e", "0,-1,-1,300,200")
    check(g.wait_outer(centred(800, 450)) == centred(800, 450),
          f"the player cannot make it smaller ({outer(g.window)})")
    g.close_button()
    check(stored_position() == (240, 175, 800, 450), f"the minimum is saved ({stored_position()})")
    write_position(0, 0, 100000, 100000)
    g = started("huge stored size")
    check(g.wait_outer((0, 0) + SCREEN) == (0, 0) + SCREEN, f"capped to the screen ({outer(g.window)})")
    g.close_button()
    check(stored_position() == (0, 0) + SCREEN, f"what the window had is saved ({stored_position()})")
    os.remove(settings_path)

    # A colour chosen from the panel, then a typed command: the focus is back in the input line.
    g = started("colour")
    g.wait_outer(centred(800, 450))
    g.click("Цвет фона в поле ввода")
    dialog = wait_for(lambda: xdo("search", "--onlyvisible", "--name", "Выбор цвета"), 10)
    check(bool(dialog), "the colour dialog opens")
    shot("colour-dialog")
    xdo("key", "Return")
    check(wait_for(lambda: not xdo("search", "--onlyvisible", "--name", "Выбор цвета"), 10), "the dialog closes")
    check(wait_for(lambda: g.focused() == "Поле ввода", 5), f"the focus is back in the input line ({g.focused()})")
    xdo("type", "--delay", "15", "?")
    xdo("key", "Return")
    check(wait_for(lambda: "Доступные команды" in g.transcript_text(), 5),
          f"the typed command reaches the game ({g.input_text()!r})")

    # The file dialog of a sound: cancelled, the focus is back in the input line. The window is
    # made tall enough to show the whole panel.
    run("wmctrl", "-i", "-r", g.window, "-e", "0,241,20,798,775")
    wait_for(lambda: outer(g.window)[2:] == (800, 800), 5)
    g.click("Выбрать файл: Верно введенное слово:")
    file_dialog = wait_for(lambda: find(g.app, showing_dialog), 10)
    check(file_dialog is not None, "the file dialog opens")
    xdo("key", "Escape")
    check(wait_for(lambda: find(g.app, showing_dialog) is None, 10), "the file dialog closes")
    check(wait_for(lambda: g.focused() == "Поле ввода", 5), f"the focus is back in the input line ({g.focused()})")
    xdo("type", "--delay", "15", "да")
    check(wait_for(lambda: g.input_text() == "да", 5), f"typing goes into the input line ({g.input_text()!r})")
    xdo("key", "ctrl+a", "BackSpace")

    # A click on a caption or the empty panel leaves the focus; a letter typed into the size
    # box lasts until its release, which brings back the remembered size.
    g.click("Размер текста:")
    check(g.focused() == "Поле ввода", f"a click on a caption leaves the focus ({g.focused()})")
    # The player picks "14" from the size box's list (the size remembered at start-up is "8"),
    # clicks after the text and types a letter: "148" lasts until the key's release, which
    # brings back the remembered size although the letter moved the focus to the input line.
    def chat_size():
        attrs = g.node("Журнал чата").queryText().getAttributes(5)
        attrs = attrs[0] if isinstance(attrs, (list, tuple)) else attrs
        found = re.search(r"(?:^|;)\s*size:\s*(\d+)", attrs)
        return int(found.group(1)) if found else None

    # An editable box is announced by its text.
    size = g.node("8", pyatspi.ROLE_COMBO_BOX).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdo("mousemove", "--sync", str(size.x + size.width - 6), str(size.y + size.height // 2))
    xdo("click", "1")
    item = wait_for(lambda: find(g.app, lambda n: n.name == "14" and n.getRole() == pyatspi.ROLE_LIST_ITEM and
                                 n.getState().contains(pyatspi.STATE_SHOWING)), 5)
    check(item is not None, "the size box opens its list")
    if item is not None:
        e = item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        xdo("mousemove", "--sync", str(e.x + e.width // 2), str(e.y + e.height // 2))
        xdo("click", "1")
    check(wait_for(lambda: chat_size() == 14, 5), f"\"14\" from the list sizes the chat to 14 ({chat_size()})")
    check(wait_for(lambda: g.focused() == "Поле ввода", 5), "and the input line has the focus")
    xdo("mousemove", "--sync", str(size.x + 8), str(size.y + size.height // 2))
    xdo("click", "1")
    check(wait_for(lambda: g.focused() == "14", 5), f"a click into the size box focuses it ({g.focused()})")
    xdo("key", "End", "x")
    check(wait_for(lambda: g.focused() == "Поле ввода", 5), "the letter moves the focus to the input line")
    check(wait_for(lambda: chat_size() == 8 and g.node("8", pyatspi.ROLE_COMBO_BOX) is not None, 5),
          f"the release brings back the remembered size and item ({chat_size()})")

    # Tab visits every control, top to bottom; Shift+Tab goes back.
    names = ["Журнал чата", "Скрыть панель настроек", "8", "Цвет текста в поле ввода",
             "Цвет фона в поле ввода", "Цвет фона в поле вывода", "Цвет Lexiquester в ответах",
             "Цвет игрока в ответах", "Tahoma", "Интервал от (сек)", "Интервал до (сек)", "Вопросы заглавными",
             "Отображать ползунок", "Переход к следующему вопросу через (сек)", "dict", "Редактировать"]
    for caption in ("Верно введенное слово:", "Неверно введенное слово:", "Рекорд:"):
        names += [f"Выбрать файл: {caption}", f"Удалить звук: {caption}", f"Проиграть: {caption}"]
    names.append("Поле ввода")
    panel = g.extents("Панель настроек")
    visited = []
    for name in names:
        xdo("key", "Tab")
        now = wait_for(lambda: g.focused() == name and name, 3) or g.focused()
        visited.append(now)
        if name == "Цвет фона в поле вывода":
            shot("focus-mark")
        if now == name and name not in ("Журнал чата", "Скрыть панель настроек", "Поле ввода"):
            e = g.extents(name)
            if not (panel.y <= e.y and e.y + e.height <= panel.y + panel.height):
                visited[-1] += " (out of view)"
    shot("tab-order")
    check(visited == names, "Tab visits every control in order" + ("" if visited == names else f": {visited}"))
    back = []
    for name in reversed(names[:-1]):
        xdo("key", "shift+Tab")
        back.append(wait_for(lambda: g.focused() == name and name, 3) or g.focused())
    check(back == list(reversed(names[:-1])), "Shift+Tab visits them backwards" +
          ("" if back == list(reversed(names[:-1])) else f": {back}"))
    xdo("key", "shift+Tab")
    check(wait_for(lambda: g.focused() == "Поле ввода", 3), "and comes back to the input line")

    # One wheel turn over the chat moves the panel and nothing else.
    run("wmctrl", "-i", "-r", g.window, "-e", "0,241,195,798,425")
    wait_for(lambda: outer(g.window) == centred(800, 450), 5)
    for _ in range(7):
        g.type("?")
    wait_for(lambda: g.transcript_text().count("Доступные команды") == 8, 10)
    chat_bar = find(g.node("Журнал чата"), lambda n: n.getRole() == pyatspi.ROLE_SCROLL_BAR and
                    n.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).height > 100)
    panel_bar = find(g.node("Панель настроек"), lambda n: n.getRole() == pyatspi.ROLE_SCROLL_BAR)
    chat_before = chat_bar.queryValue().currentValue
    panel_before = panel_bar.queryValue().currentValue
    chat = g.extents("Журнал чата")
    xdo("mousemove", "--sync", str(chat.x + chat.width // 2), str(chat.y + chat.height // 2))
    xdo("click", "5")
    check(wait_for(lambda: panel_bar.queryValue().currentValue == panel_before + 20, 5),
          f"the wheel scrolls the panel 20 down ({panel_before} → {panel_bar.queryValue().currentValue})")
    check(chat_bar.queryValue().currentValue == chat_before,
          f"and not the chat ({chat_before} → {chat_bar.queryValue().currentValue})")
    check(g.focused() == "Поле ввода", "the focus stays in the input line")

    # The chat follows new lines after a resize, a toggle and a resize back.
    # Positions given to wmctrl are the client's, as the program's window asks.
    run("wmctrl", "-i", "-r", g.window, "-e", "0,1,20,1278,775")
    wait_for(lambda: outer(g.window)[2:] == SCREEN, 5)
    g.click("Скрыть панель настроек")
    wait_for(lambda: g.node("Развернуть панель настроек") is not None, 5)
    g.click("Развернуть панель настроек")
    wait_for(lambda: g.node("Скрыть панель настроек") is not None, 5)
    run("wmctrl", "-i", "-r", g.window, "-e", "0,241,195,798,425")
    wait_for(lambda: outer(g.window) == centred(800, 450), 5)
    view = g.node("Журнал чата").queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    before = orange_pixels(view)
    shot("before-player-line")
    check(before == 0, f"no player line in the chat yet ({before} orange pixels)")
    # New lines from the game and from the player: a question, then a wrong answer.
    g.type("!поехали")
    check(wait_for(lambda: "Слово № " in g.transcript_text(), 10), "a question is asked")
    g.type("конец")
    wait_for(lambda: "<Вы> конец" in g.transcript_text(), 10)
    check(wait_for(g.shows_player_line, 5), "after resize, toggle and resize back, the chat shows the new last line")
    shot("follow-end")
    check(g.quit_command() == 0, "\"!выход\" ends the program")
    repeated = [line for line in set(g.errors.splitlines()) if g.errors.count(line) > 2]
    check(not repeated, f"no warning repeats ({repeated[:3]})")
finally:
    desk.close(show_logs=bool(failures))

# Another window manager, with another frame and a task bar that takes part of the screen. The
# accessibility tree stays with the first desktop's bus: this one is measured from outside only.
if shutil.which("icewm"):
    desk = Desktop(window_manager="icewm", size=f"{SCREEN[0]}x{SCREEN[1]}x24")
    env = desk.env
    game = desk.program_folder(PROGRAM, DICTIONARY)
    settings_path = os.path.join(game, "Settings.ini")
    try:
        g = started("icewm", accessible=False)
        check(g.wait_outer(centred(800, 450)) == centred(800, 450),
              f"under icewm the first start opens an outer 800 × 450, centred ({outer(g.window)})")
        # icewm's frame differs between its versions and themes (5, 5, 24, 5 on Debian 12; 4, 4, 24, 4 on
        # Debian 13): what counts is that there is one, with a title bar, and that the outer 800 × 450
        # above is measured with it, so that the client is the outer size less this frame.
        frame = frame_extents(g.window)
        check(frame is not None and min(frame) >= 1 and frame[2] > max(frame[0], frame[1], frame[3]),
              f"icewm frames it, a title bar on top ({frame})")
        g.close_button()
        check(stored_position() == centred(800, 450), f"and that is saved ({stored_position()})")
        g = started("icewm, maximised", accessible=False)
        g.wait_outer(centred(800, 450))
        run("wmctrl", "-i", "-r", g.window, "-b", "add,maximized_vert,maximized_horz")
        wait_for(lambda: "MAXIMIZED_HORZ" in run("xprop", "-id", g.window, "_NET_WM_STATE").stdout and
                 outer(g.window)[2] > SCREEN[0], 5)
        maximised = outer(g.window)
        g.close_button()
        check(stored_position() == maximised,
              f"maximised, the outer rectangle with icewm's frame is saved ({stored_position()}, {maximised})")
        area = [int(v) for v in run("xprop", "-root", "_NET_WORKAREA").stdout.split("=")[1].split(",")[:4]]
        write_position(0, 0, 100000, 100000)
        g = started("icewm, huge stored size", accessible=False)
        check(wait_for(lambda: outer(g.window)[2:] == tuple(area[2:]), 10),
              f"a huge stored size is capped to the work area {area[2:]} ({outer(g.window)})")
        g.close_button()
    finally:
        desk.close(show_logs=bool(failures))
else:
    print("desktop: icewm is missing, the second window manager is not tried (make deps installs it)")

finish("desktop")
