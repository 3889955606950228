"""A round of the game as a native Wayland client of sway's headless compositor, played as on X11:
the commands and the answers typed in Cyrillic through the layouts "us,ru" by a keyboard of the
test's own, Enter judged and timed, a wrong line, a time-out, "!топ", Ctrl+Backspace and Ctrl+A,
the panel toggle, the wheel, a colour and a file dialog, the cues on a sound server's null sink
and the desktop's alert, the wrong-layout hint, a resize by the compositor; at "!выход" the
settings file holds the points, the records and the size, and the position stored before (a
Wayland client is told none). Screenshots with grim. Runs as "nobody" when started as root.
Usage: wayland_round.py PROGRAM DICTIONARY"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from swaydesk import require, run_unprivileged  # noqa: E402

require("wayland round", ("pactl", "parecord", "pacat"))
work, (PROGRAM, DICTIONARY) = run_unprivileged([os.path.abspath(path) for path in sys.argv[1:3]])

import pyatspi  # noqa: E402

import swaydesk  # noqa: E402
import wlinput  # noqa: E402
from desk import find  # noqa: E402
from harness import check, failures, finish, wait_for  # noqa: E402
from sounds import Monitor, write_tone  # noqa: E402

BOT = " <Lexiquester> "
AMPLITUDE = 0.5
TONES = {1: 600, 2: 800, 3: 1200}  # Hz: correct word, wrong word, record
LATIN = "`qwertyuiop[]asdfghjkl;'zxcvbnm,./"
RUSSIAN = "ёйцукенгшщзхъфывапролджэячсмитьбю."
ON_LATIN_KEYS = {r: l for l, r in zip(LATIN, RUSSIAN)}


def stored(path):
    values = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if "=" in line:
                key, value = line.rstrip("\n").split("=", 1)
                values.setdefault(key, value)
    return values


def scored(added):
    return bool(added) and added[-1].startswith(BOT + "Общие очки: ")


def _find_named(app, name):
    from harness import find_node
    return find_node(app, lambda n: n.name == name)


def showing_dialog(node):
    return node.getRole() == pyatspi.ROLE_DIALOG and node.getState().contains(pyatspi.STATE_SHOWING)


def _showing(app):
    """The dialog the program shows now, or None."""
    from harness import find_node
    return find_node(app, showing_dialog)


def focused(app):
    from harness import find_node
    node = find_node(app, lambda n: n.getState().contains(pyatspi.STATE_FOCUSED) and
                     n.getRole() not in (pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_ITEM))
    return node.name if node is not None else None


def hint(game):
    """The wrong-layout note's text while it is shown: a window of its own beside the game's."""
    for child in game.app:
        try:
            if child is not None and "→" in (child.name or "") and child.getState().contains(pyatspi.STATE_SHOWING):
                return child.name
        except Exception:
            pass
    return None


def extents(node):
    return node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)


desktop = swaydesk.Desktop(work, sound=True)
Game = swaydesk.make_game_class()
keyboard = desktop.keyboard
folder = desktop.program_folder(PROGRAM, DICTIONARY)
settings_path = os.path.join(folder, "Settings.ini")
tones = {slot: write_tone(os.path.join(work, f"cue{slot}.wav"), 0.15, frequency)
         for slot, frequency in TONES.items()}
with open(settings_path, "w", encoding="utf-8") as f:
    f.write("[Position]\nX=123\nY=77\nH=600\nW=1000\n[settings]\nottime=1\ndotime=1\ntiming=3\n" +
            "".join(f"sound{slot}={path}\n" for slot, path in tones.items()))

try:
    monitor = Monitor(desktop) if desktop.sound_server else None
    check(monitor is not None, f"a sound server with a null sink runs ({desktop.sound_server})")
    g = Game(desktop, folder)
    # The stored size is the client area's: sway draws its title bar and border around it.
    check(wait_for(lambda: g.content() and g.content()[2:] == (1000, 600), 10),
          f"the window opens at the stored size, 1000 × 600 inside the compositor's frame ({g.content()})")
    node = g.refresh()
    print(f"     sway's frame: {node['rect']}, client area at {node['window_rect']}, "
          f"title bar {node['deco_rect']['height']} px, border {node['border']} {node['current_border_width']} px")
    check(wait_for(lambda: focused(g.app) == "Поле ввода", 5), "the input line holds the focus")
    lines = wait_for(lambda: len(g.lines()) == 3 and g.lines(), 5)
    check(bool(lines) and lines[0].endswith("Добро пожаловать в тренажер Lexiquester!"), "the three welcome lines")
    name, stamp = g.attributes(13), g.attributes(2)
    check((name.get("weight") == "bold" or name.get("font-weight") in ("700", "bold")) and
          name.get("fg-color") == "255,0,0" and stamp.get("fg-color") == "128,128,128",
          f"the bot's name bold and red, the time grey ({name}, {stamp})")
    desktop.screenshot("wayland-start")

    # Commands in Cyrillic through the Russian layout.
    check(g.say("!пауза") == [BOT + "Игра еще даже не начиналась, чтобы ее ставить на паузу!"], "pause before the start")
    help_lines = g.say("?", 6)
    check(len(help_lines) == 6 and help_lines[0] == BOT + " " * 10 + "Доступные команды:", "help lists six lines")
    check(g.say("!что", 3) == ["", BOT + "Неверная команда", ""], "an unknown command")
    check(g.say("привет") == [" <Вы> привет"], "chatter is echoed")

    # A question answered right, and timed: from the question's first frame to the Enter key.
    start_at = len(g.lines())
    check(g.say("!поехали") == [BOT + "Игра началась!"], "the start")
    check(g.say("!поехали") == [BOT + "Игра и без того уже вовсю идет!"], "a second start")
    word = g.wait_question(start_at)
    seen = wlinput.now_ms()
    check(bool(word), f"a question is posted ({word!r})")
    lengths = {len(word or "")}
    start_sound = monitor.now() if monitor else 0
    before = len(g.lines())
    g.type(word, enter=False)
    entered = wlinput.now_ms()
    keyboard.enter(stamp=entered)
    wait_for(lambda: scored(g.bodies()[before:]), 10)
    added = g.bodies()[before:]
    verdict = [line for line in added if line.endswith(" секунды - от вас получен верный ответ")]
    check(len(verdict) == 1, f"the verdict ({added})")
    if verdict:
        announced = float(verdict[0][len(BOT):].split()[0]) * 1000
        # The question was seen here after its first frame; the answer was typed since.
        check(entered - seen - 40 <= announced <= entered - seen + 150,
              f"the answer is timed to the Enter key ({announced:.0f} ms; Enter {entered - seen} ms after the "
              "question was seen)")
    check(any(line.startswith(BOT + "Установлен новый рекорд скорости для слова из ") for line in added),
          "the first answer sets a record")
    points = len(word) + 1
    check(bool(added) and added[-1] == BOT + f"Общие очки: {points};  Очки за сеанс: {points};  Цепочка: 1",
          f"the score line ({added[-1:]})")
    if monitor:
        # The record cue cuts the correct-word cue short.
        heard = monitor.wait_heard(start_sound, TONES[3], AMPLITUDE, 0.15)
        check(heard >= 0.9 * 0.15, f"the record cue is heard whole ({heard:.3f} s)")
    desktop.screenshot("wayland-answer")

    # The second question answered, the third left to time out: it is replaced, nothing scored.
    word = g.wait_question(before + len(added))
    check(bool(word), f"the next question ({word!r})")
    start_sound = monitor.now() if monitor else 0
    added = g.say(word, scored)
    lengths.add(len(word or ""))
    points += len(word) + 2
    check(bool(added) and added[-1].endswith("Цепочка: 2"), f"a second right answer ({added[-1:]})")
    if monitor:
        # A new record sounds the record cue, which cuts the correct-word cue short; else the
        # correct-word cue is heard whole.
        record = any("новый рекорд" in line for line in added)
        heard = monitor.wait_heard(start_sound, TONES[3 if record else 1], AMPLITUDE, 0.15)
        check(heard >= 0.9 * 0.15, f"the {'record' if record else 'correct-word'} cue is heard whole ({heard:.3f} s)")
    at = len(g.lines())
    first = g.wait_question(at)
    after = len(g.lines())
    replaced = g.wait_question(after, timeout=8)
    check(bool(first) and bool(replaced), f"a question not answered in time is replaced ({first!r}, {replaced!r})")
    check(not any("Общие очки" in line or "Вы>" in line for line in g.bodies()[at:]), "the time-out scores nothing")

    # A wrong line breaks the streak, with the wrong-word cue.
    start_sound = monitor.now() if monitor else 0
    added = g.say("опечатка", 2)
    check(added == [" <Вы> опечатка", BOT + "Цепочка безошибочных ответов прервана!"],
          f"a wrong line breaks the streak ({added})")
    if monitor:
        heard = monitor.wait_heard(start_sound, TONES[2], AMPLITUDE, 0.15)
        check(heard >= 0.9 * 0.15, f"the wrong-word cue is heard whole ({heard:.3f} s)")
    check(g.say("!пауза") == [BOT + "Игра приостановлена!"], "the pause")
    check(g.say("!пауза") == [BOT + "Игра и без того на паузе!"], "a second pause")

    top = g.say("!топ", len(lengths))
    check(len(top) >= 1 and all(line.startswith(BOT + "Рекорд слова длиной ") for line in top), f"the records ({top})")

    # Ctrl+Backspace and Ctrl+A in the input line.
    g.type("раз два три", enter=False)
    wait_for(lambda: g.input_text() == "раз два три", 3)
    keyboard.press(wlinput.KEY_BACKSPACE, ctrl=True)
    check(wait_for(lambda: g.input_text() == "раз два", 3), f"Ctrl+Backspace deletes the last word ({g.input_text()!r})")
    keyboard.press(wlinput.KEY_A, ctrl=True)
    keyboard.press(wlinput.KEY_BACKSPACE)
    check(wait_for(lambda: g.input_text() == "", 3), f"Ctrl+A selects the whole line ({g.input_text()!r})")

    # The panel toggle: by its accessible action, then by a click of the pointer.
    chat = g.transcript
    shown_width = extents(chat).width
    toggle = find(g.app, pyatspi.ROLE_PUSH_BUTTON, "Скрыть панель настроек")
    check(toggle is not None, "the panel toggle is found")
    toggle.queryAction().doAction(0)
    hidden = wait_for(lambda: find(g.app, pyatspi.ROLE_PUSH_BUTTON, "Развернуть панель настроек"), 5)
    check(hidden is not None and extents(chat).width == shown_width + 204,
          f"the toggle hides the panel, the chat widens by 204 ({shown_width} → {extents(chat).width})")
    check(wait_for(lambda: focused(g.app) == "Поле ввода", 5), "the input line keeps the focus")
    desktop.screenshot("wayland-panel-hidden")
    if hidden is not None:
        g.click(hidden)
    check(wait_for(lambda: find(g.app, pyatspi.ROLE_PUSH_BUTTON, "Скрыть панель настроек"), 5) is not None and
          extents(chat).width == shown_width, f"a click on the toggle shows it again ({extents(chat).width})")
    check(wait_for(lambda: focused(g.app) == "Поле ввода", 5), f"the focus is back in the input line ({focused(g.app)})")

    # One wheel notch toward the player over the chat scrolls the panel 20 down, not the chat.
    panel_bar = find(find(g.app, pyatspi.ROLE_SCROLL_PANE, "Панель настроек") or
                     _find_named(g.app, "Панель настроек"), pyatspi.ROLE_SCROLL_BAR)
    check(panel_bar is not None, "the panel's scroll bar is found")
    if panel_bar is not None:
        before_panel = panel_bar.queryValue().currentValue
        desktop.pointer.move(*g.point(chat))
        desktop.pointer.wheel(1)
        check(wait_for(lambda: panel_bar.queryValue().currentValue == before_panel + 20, 5),
              f"the wheel scrolls the panel 20 down ({before_panel} → {panel_bar.queryValue().currentValue})")
        desktop.pointer.wheel(-1)
        check(wait_for(lambda: panel_bar.queryValue().currentValue == before_panel, 5), "and back up")
    check(focused(g.app) == "Поле ввода", "the wheel leaves the focus in the input line")

    # A setting changed in the panel: questions no longer in capitals.
    capitals = find(g.app, pyatspi.ROLE_CHECK_BOX, "Вопросы заглавными")
    check(capitals is not None, "the capitals option is found")
    if capitals is not None:
        g.click(capitals, dx=6)
        check(wait_for(lambda: not capitals.getState().contains(pyatspi.STATE_CHECKED), 5), "a click unchecks it")
    check(wait_for(lambda: focused(g.app) == "Поле ввода", 5), "and puts the focus in the input line")

    # The size box's list, a popup of the compositor's: "14" picked with the pointer sizes the chat.
    def chat_size():
        found = re.search(r"(?:^|;)\s*size:\s*(\d+)", ";".join(f"{k}:{v}" for k, v in g.attributes(5).items()))
        return int(found.group(1)) if found else None

    size_box = find(g.app, pyatspi.ROLE_COMBO_BOX, "8")
    box = extents(size_box)
    g.click(size_box, dx=box.width - 6)
    def shown_item():
        item = find(g.app, pyatspi.ROLE_LIST_ITEM, "14")
        return item if item is not None and item.getState().contains(pyatspi.STATE_SHOWING) else None
    item = wait_for(shown_item, 5)
    check(item is not None, "the size box opens its list")
    desktop.screenshot("wayland-size-list")
    if item is not None:
        # The list is a popup of the window (not a window of sway's): placed where Qt asked,
        # relative to the window, as Qt's own coordinates have it.
        origin = g.transcript.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        inside = extents(g.transcript)
        e = item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x, y, _, _ = g.content()
        desktop.pointer.click(x + e.x - (origin.x - inside.x) + e.width // 2,
                              y + e.y - (origin.y - inside.y) + e.height // 2)
    check(wait_for(lambda: chat_size() == 14, 5), f"\"14\" from the list sizes the chat to 14 ({chat_size()})")
    check(wait_for(lambda: focused(g.app) == "Поле ввода", 5), f"and the input line has the focus ({focused(g.app)})")

    # Each slot's play button: the correct-word and the record cues heard.
    if monitor:
        for slot, caption in ((1, "Верно введенное слово:"), (3, "Рекорд:")):
            start_sound = monitor.now()
            find(g.app, pyatspi.ROLE_PUSH_BUTTON, "Проиграть: " + caption).queryAction().doAction(0)
            heard = monitor.wait_heard(start_sound, TONES[slot], AMPLITUDE, 0.15)
            check(heard >= 0.9 * 0.15, f"the play button of \"{caption}\" plays its cue whole ({heard:.3f} s)")

    # The colour dialog: opened by a click on a colour label, chosen by the keyboard.
    label = _find_named(g.app, "Цвет фона в поле ввода")
    g.click(label, dx=10)
    dialog = wait_for(lambda: _showing(g.app), 10)
    check(dialog is not None and dialog.name == "Выбор цвета",
          f"the colour dialog opens ({dialog.name if dialog is not None else None})")
    desktop.screenshot("wayland-colour-dialog")
    # A colour typed into the dialog's HTML field, taken with Enter.
    from harness import find_node
    html = dialog is not None and find_node(dialog, lambda n: n.getRole() in (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT)
                                            and "HTML" in (n.name or ""))
    if not check(bool(html), "the dialog's HTML field is found"):
        from desk import dump
        dump(dialog)
    else:
        html.queryComponent().grabFocus()
        wait_for(lambda: html.getState().contains(pyatspi.STATE_FOCUSED), 5)
        keyboard.press(wlinput.KEY_A, ctrl=True)
        keyboard.type("#ffffc0")
        check(wait_for(lambda: html.queryText().getText(0, -1) == "#ffffc0", 5), "a colour is typed into it")
    keyboard.enter()
    check(wait_for(lambda: _showing(g.app) is None, 10), "Enter closes it")
    check(wait_for(lambda: focused(g.app) == "Поле ввода", 5), f"the focus is back in the input line ({focused(g.app)})")

    # The file dialog of a sound, cancelled with Escape.
    # Clicked: its accessible action would wait for the modal dialog to close.
    g.click(find(g.app, pyatspi.ROLE_PUSH_BUTTON, "Выбрать файл: Верно введенное слово:"))
    check(wait_for(lambda: _showing(g.app), 10) is not None, "the file dialog opens")
    desktop.screenshot("wayland-file-dialog")
    keyboard.press(wlinput.KEY_ESC)
    check(wait_for(lambda: _showing(g.app) is None, 10), "Escape closes it")
    check(wait_for(lambda: focused(g.app) == "Поле ввода", 5), f"the focus is back in the input line ({focused(g.app)})")

    # The desktop's alert: the wrong-word sound removed, its play button sounds the theme's alert.
    if monitor:
        find(g.app, pyatspi.ROLE_PUSH_BUTTON, "Удалить звук: Неверно введенное слово:").queryAction().doAction(0)
        start_sound = monitor.now()
        find(g.app, pyatspi.ROLE_PUSH_BUTTON, "Проиграть: Неверно введенное слово:").queryAction().doAction(0)
        check(wait_for(lambda: monitor.loud_seconds(start_sound, 0.05) > 0, 5), "an empty slot plays the desktop's alert")

    # The wrong-layout hint: the resume command typed with the Latin layout on.
    keyboard.modifiers(0, 0)
    latin = "".join(ON_LATIN_KEYS.get(c, c) for c in "!продолжим")
    g.type(latin, enter=False)
    shown = wait_for(lambda: hint(g), 10)
    check(shown == f"Похоже, включена латинская раскладка: {latin} → !ПРОДОЛЖИМ", f"the layout hint ({shown})")
    desktop.screenshot("wayland-layout-hint")
    added = g.say("", until=lambda lines: any("Неверная команда" in line for line in lines))
    check(any("Неверная команда" in line for line in added), "Enter judges the Latin line as typed")
    check(wait_for(lambda: hint(g) is None, 5), "the hint goes when the line is sent")
    check(g.say("!продолжим") == [BOT + "Игра возобновлена!"], "the resume")

    # The compositor resizes the window (the size it is given is its frame's): the chat follows
    # the client area, whose size is saved.
    desktop.swaymsg(f"[pid={g.process.pid}]", "resize", "set", "width", "1100", "px", "height", "650", "px")
    check(wait_for(lambda: g.content()[2:] != (1000, 600), 5), f"sway resizes the window ({g.content()})")
    size = g.content()[2:]
    check(wait_for(lambda: extents(chat).width == size[0] - 248, 5),
          f"the chat follows the client area's width ({extents(chat).width}, {size[0]})")
    desktop.screenshot("wayland-game")
    check(g.stop() == 0, "\"!выход\" ends the program")
    values = stored(settings_path)
    check(values.get("och") == str(points), f"the points total is stored ({values.get('och')}, {points})")
    records = {key: value for key, value in values.items() if key.isdigit() and value != "99999500"}
    check(len(records) >= 1, f"the records are stored ({records})")
    check((values.get("W"), values.get("H")) == tuple(map(str, size)),
          f"the client area's size is stored ({values.get('W')} × {values.get('H')}, {size})")
    check((values.get("X"), values.get("Y")) == ("123", "77"),
          f"the stored position stays as it was ({values.get('X')}, {values.get('Y')})")
    check(values.get("size") == "3", f"the size box's item is stored ({values.get('size')})")
    check(values.get("big") == "0" and values.get("inputfon") == str(0xC0FFFF) and values.get("sound2") == "",
          f"the panel's changes are stored (big {values.get('big')}, inputfon {values.get('inputfon')}, "
          f"sound2 {values.get('sound2')!r})")

    # The next start, with no sound server to be reached: the stored size again, the records back,
    # and a cue that finds no server rings the bell, which Qt's Wayland platform does not pass on
    # to the compositor: nothing is heard, and the game goes on.
    g = Game(desktop, folder, env=swaydesk.wayland_env(desktop, PULSE_SERVER="unix:" + os.path.join(work, "none")))
    check(wait_for(lambda: g.content() and g.content()[2:] == size, 10),
          f"the next start opens at the saved size ({g.content()})")
    if monitor:
        start_sound = monitor.now()
        find(g.app, pyatspi.ROLE_PUSH_BUTTON, "Проиграть: Верно введенное слово:").queryAction().doAction(0)
        check(monitor.wait_for_time(start_sound, 1.0) and monitor.loud_seconds(start_sound, 0.02) == 0,
              "with no sound server to be reached, a cue is silent")
    top = g.say("!топ", len(records))
    check(len(top) == len(records), f"the records are restored ({top})")
    # The player cannot make the window smaller than 800 × 450.
    desktop.swaymsg(f"[pid={g.process.pid}]", "resize", "set", "width", "300", "px", "height", "200", "px")
    wait_for(lambda: g.content()[2:] != size, 5)
    # sway 1.7 stops the window at its minimum; sway 1.10 (Debian 13) carries out the command below
    # it: the compositor's doing, measured here, and the save never stores less than the minimum.
    if not wait_for(lambda: g.content()[2:] == (800, 450), 5):
        print(f"note: this compositor makes the window smaller than its minimum on command ({g.content()})")
    check(g.stop() == 0, "\"!выход\" ends the second start")
    values = stored(settings_path)
    check((values.get("X"), values.get("Y"), values.get("W"), values.get("H")) == ("123", "77", "800", "450"),
          f"the position is still the stored one, the minimum size saved ({[values.get(k) for k in 'XYWH']})")

    # A first start without a settings file: 800 × 450, and the default position written as it is.
    os.remove(settings_path)
    g = Game(desktop, folder)
    check(wait_for(lambda: g.content() and g.content()[2:] == (800, 450), 10),
          f"a first start opens at 800 × 450 ({g.content()})")
    check(g.stop() == 0, "\"!выход\" ends the first start")
    values = stored(settings_path)
    check((values.get("X"), values.get("Y"), values.get("W"), values.get("H")) == ("500", "150", "800", "450"),
          f"the default position is saved, not a place guessed ({[values.get(k) for k in 'XYWH']})")
finally:
    desktop.close(show_logs=bool(failures) or sys.exc_info()[0] is not None)
finish("wayland round")
