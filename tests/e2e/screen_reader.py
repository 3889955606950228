"""A round played with Orca, the screen reader: the real program on Xvfb with the accessibility
bus and Orca started in the session (`orca --debug-file`). Every `SPEECH OUTPUT:` line of
Orca's log is what it says; no sound is needed. The focus stays in the input line throughout, and
each bot line must be spoken once, in order, and the emptied input line never."""

import os
import re
import subprocess
import sys
import time

from desk import Desktop, Game, find
from harness import check, finish, require, show_log, wait_for

require("e2e_screen_reader", ["Xvfb", "xdotool", "setxkbmap", "dbus-daemon", "orca"], accessibility=True)

PROGRAM, DICTIONARY = sys.argv[1], sys.argv[2]

desktop = Desktop()
folder = desktop.program_folder(PROGRAM, DICTIONARY)
# Short delays and a time-out of three seconds, so that a question also runs out.
with open(os.path.join(folder, "Settings.ini"), "w", encoding="utf-8") as settings:
    settings.write("[settings]\nottime=1\ndotime=2\ntiming=4\n")
orca_log = os.path.join(desktop.work, "orca-debug.log")
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)' ?(?:\{|$)", re.MULTILINE)


def spoken():
    """What Orca has said so far, in order."""
    try:
        with open(orca_log, encoding="utf-8", errors="replace") as log:
            return [m.group(1) for m in SPEECH.finditer(log.read())]
    except FileNotFoundError:
        return []


def said_since(mark, fragment, timeout=20):
    """Waits until Orca has said something containing fragment since mark; returns all it said since."""
    wait_for(lambda: any(fragment in s for s in spoken()[mark:]), timeout)
    return spoken()[mark:]


def orca_log_text():
    try:
        with open(orca_log, encoding="utf-8", errors="replace") as log:
            return log.read()
    except FileNotFoundError:
        return ""


def enter(game, text, fragment):
    """Types the line, waits until Orca has taken in its last character, presses Enter and
    returns what Orca said after the Enter, once it has said fragment."""
    start = len(orca_log_text())
    game.type(text, enter=False)
    # The insertion of the last character as Orca logs it when it handles the event: "OBJECT EVENT:
    # object:text-changed:insert (5, 1, и)" up to Orca 43 (Debian 12), "EVENT MANAGER: Dequeued
    # object:text-changed:insert for [text: ...] in ... (5, 1, и)" in Orca 48 (Debian 13).
    last = re.compile(r"(?:OBJECT EVENT: |EVENT MANAGER: Dequeued )object:text-changed:insert .*?"
                      + re.escape(f"({len(text) - 1}, 1, {text[-1]})"))
    check(wait_for(lambda: last.search(orca_log_text()[start:]) is not None, 20) is True,
          f"Orca has taken in \"{text}\"")
    mark = len(spoken())
    game.desktop.xdo("key", "Return")
    got = said_since(mark, fragment)
    # The line emptied after Enter is not read out: nothing of it is said again.
    repeated = [s for s in got if not s.endswith(" ") and s.strip() and s.strip().lower() in text.lower()]
    check(not repeated, f"the input line emptied after \"{text}\" is not spoken ({repeated})")
    return got


try:
    env = dict(desktop.env)
    # Orca writes its debug file through Python's buffer, so what it has said reaches the file only
    # some kilobytes later: with Orca 48, which logs less per event than Orca 43, seconds later (a
    # question's speech showed only when the next question came). For this run Orca opens its debug
    # file line by line, through a sitecustomize module first on its Python path.
    hook = os.path.join(desktop.work, "orca-python")
    os.makedirs(hook)
    with open(os.path.join(hook, "sitecustomize.py"), "w", encoding="utf-8") as module:
        module.write("import builtins\n"
                     "_open = builtins.open\n"
                     "def _open_log(file, mode='r', buffering=-1, *args, **kwargs):\n"
                     f"    if file == {orca_log!r} and 'w' in mode:\n"
                     "        buffering = 1\n"
                     "    return _open(file, mode, buffering, *args, **kwargs)\n"
                     "builtins.open = _open_log\n")
    env["PYTHONPATH"] = hook
    # Orca's own settings in the run's private home; it speaks nothing aloud without a speech server.
    # Not --replace, which kills every Orca of this user, the player's own screen reader included:
    # this one lives on the run's own buses and disturbs no other.
    orca = desktop.start(["orca", "--debug-file", orca_log], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    check(wait_for(lambda: len(orca_log_text()) > 0, 60), "Orca runs")
    # Orca listens to the bus's events only from this line on: a window that gets its focus before
    # would not be announced (seen on a loaded two-core machine).
    game = Game(desktop, folder)
    announced = wait_for(lambda: any("Поле ввода" in s for s in spoken()), 20)
    if not announced:
        # On a loaded machine Orca may finish starting after the window took the focus, and then
        # has nothing to announce: the focus goes to the next control and back, as a player's Tab.
        game.desktop.xdo("key", "Tab")
        game.desktop.xdo("key", "shift+Tab")
        announced = wait_for(lambda: any("Поле ввода" in s for s in spoken()), 60)
    check(announced, "Orca says the focused input line")

    # The start command typed on the Latin layout: the layout note is spoken, then the reply.
    mark = len(spoken())
    got = enter(game, "!gjt[fkb", "Неверная команда")
    notes = [s for s in spoken()[mark:] if "Похоже, включена латинская раскладка: !g" in s]
    check(len(notes) == 1, f"the layout note is spoken once, when it appears ({notes})")
    check(sum("Неверная команда" in s for s in got) == 1, "\"Неверная команда\" is spoken once")

    got = enter(game, "?", "лучшие результаты")
    help_lines = [s for s in got if "Доступные команды" in s]
    check(len(help_lines) == 1 and "начинает игру" in help_lines[0] and
          help_lines[0].index("Доступные команды") < help_lines[0].index("лучшие результаты"),
          "the help after \"?\" is spoken once, as one text, in order")

    before = len(game.lines())
    got = enter(game, "!поехали", "Игра началась!")
    check(sum("Игра началась!" in s for s in got) == 1, "\"Игра началась!\" is spoken once")
    word = game.wait_question(before)
    check(word is not None, "a question is posted")
    check(wait_for(lambda: any((word or "\0") in s and "Слово №" in s for s in spoken()), 10),
          "the question is spoken with its word")

    got = enter(game, word or "?", "Общие очки")
    verdicts = [s for s in got if "от вас получен верный ответ" in s]
    check(len(verdicts) == 1 and "Общие очки" in verdicts[0] and
          verdicts[0].index("верный ответ") < verdicts[0].index("Общие очки"),
          "the verdict with its time and the points are spoken once, as one text, in order")

    # The next question is left to run out; the word that replaces it is spoken too.
    before = len(game.lines())
    first = game.wait_question(before)
    replaced = game.wait_question(len(game.lines()), 15)
    check(first is not None and replaced is not None, "a question that runs out is replaced")
    check(wait_for(lambda: sum("Слово №" in s for s in spoken()) == 3, 10),
          "the replacing question is spoken")

    got = enter(game, "!топ", "Рекорд слова длиной")
    check(sum("Рекорд слова длиной" in s for s in got) == 1, "\"!топ\" is spoken")

    # The game paused, so that no question comes after the count; one that came while "!топ"
    # was spoken may still be being said.
    enter(game, "!пауза", "Игра приостановлена")

    # Over the whole round: each question once, in the order of the chat, each with its word.
    def questions_spoken():
        headers = [line for line in game.bodies() if line.startswith(" <Lexiquester> Слово № ")]
        said = [s for s in spoken() if "Слово №" in s]
        return len(said) == len(headers) and all(h[len(" <Lexiquester> "):].split(".")[0] in s
                                                 for h, s in zip(headers, said))
    if not check(wait_for(questions_spoken, 15) is True, "every question is spoken once, in order"):
        for line in game.bodies():
            if line.startswith(" <Lexiquester> Слово № "):
                print("    posted: " + line)
        for line in spoken():
            if "Слово №" in line:
                print("    spoken: " + line)
    check(game.input.getState().contains(__import__("pyatspi").STATE_FOCUSED), "the focus stayed in the input line")
    check(game.input.name == "Поле ввода", "the input line keeps its name")
    # From Qt 6.8 on the lines reach Orca as Qt's announcements (object:announcement), not as the
    # input line's description.
    qt = re.search(r"in Lexiquester \(Qt (\d+)\.(\d+)", orca_log_text())
    if qt and (int(qt.group(1)), int(qt.group(2))) >= (6, 8):
        check("object:announcement for [text: 'Поле ввода']" in orca_log_text(),
              f"with Qt {qt.group(1)}.{qt.group(2)} the lines reach Orca as announcements of the input line")

    if os.environ.get("E2E_SHOW_SPEECH"):
        for line in spoken():
            print("    said: " + line)
    game.stop()
except Exception:
    for line in spoken()[-40:]:
        print("    said: " + line)
    raise
finally:
    if os.environ.get("E2E_KEEP_ORCA_LOG") and os.path.exists(orca_log):
        __import__("shutil").copy(orca_log, os.environ["E2E_KEEP_ORCA_LOG"])
    desktop.close(show_logs=bool(__import__("harness").failures))
finish("e2e_screen_reader")
