"""The keyboard layout hint on the real program under Xvfb, the Latin layout active: while a
Russian word or command is typed with Latin keys, a note beside the input line says what the text
would be on the Russian layout; the chat and the streak stay as they are until Enter, and Enter is
judged as it always is."""

import sys

import pyatspi

from desk import Desktop, Game, find
from harness import check, failures, finish, wait_for

PROGRAM, DICTIONARY = sys.argv[1], sys.argv[2]

LATIN = "`qwertyuiop[]asdfghjkl;'zxcvbnm,./~QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>?"
RUSSIAN = "ёйцукенгшщзхъфывапролджэячсмитьбю.ЁЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ,"
ON_LATIN_KEYS = {r: l for l, r in zip(LATIN, RUSSIAN)}


def latin_keys(text):
    """The keys that type text on the Russian layout, as the Latin layout gives them."""
    return "".join(ON_LATIN_KEYS.get(c, c) for c in text)


def hint(game):
    """The hint's text while it is shown, else None. It is a window of its own beside the
    game's, never a control inside it."""
    for child in game.app:
        try:
            if child is not None and "→" in (child.name or "") and \
                    child.getState().contains(pyatspi.STATE_SHOWING):
                return child.name
        except Exception:
            pass
    return None


def inside_window(game):
    """Whether a note of the hint's kind has become a control of the window."""
    return find(game.frame, pyatspi.ROLE_LABEL, lambda name: bool(name) and "→" in name) is not None


desktop = Desktop(window_manager="openbox")
folder = desktop.program_folder(PROGRAM, DICTIONARY)
try:
    game = Game(desktop, folder)

    # The start command on the Latin layout: named, and answered "Неверная команда" as before.
    before = len(game.lines())
    game.type("!gjt[fkb", enter=False)
    shown = wait_for(lambda: hint(game), 10)
    check(shown == "Похоже, включена латинская раскладка: !gjt[fkb → !ПОЕХАЛИ", f"the hint names the command ({shown})")
    check(len(game.lines()) == before, "the hint writes nothing into the chat")
    check(not inside_window(game), "the hint adds no control to the window")
    check(game.input_text() == "!gjt[fkb", "the hint leaves the text as typed")
    added = game.say("", until=lambda lines: any("Неверная команда" in line for line in lines))
    check(any("Неверная команда" in line for line in added), "Enter judges the Latin line as before")
    check(wait_for(lambda: hint(game) is None, 5), "the hint goes when the line is sent")

    before = len(game.lines())
    game.say("!поехали")
    word = game.wait_question(before)
    check(word is not None, "a question is posted")
    game.say(word, until=lambda lines: any("Цепочка: 1" in line for line in lines))

    # The next word typed on the Latin layout: the hint, the chat and the streak untouched.
    before = len(game.lines())
    word = game.wait_question(before)
    typed = latin_keys(word or "")
    before = len(game.lines())
    game.type(typed, enter=False)
    shown = wait_for(lambda: hint(game), 10)
    check(shown == f"Похоже, включена латинская раскладка: {typed} → {(word or '').upper()}",
          f"the hint appears while \"{typed}\" is typed ({shown})")
    check(len(game.lines()) == before, "the chat is unchanged until Enter")
    game.type("x", enter=False)
    check(wait_for(lambda: hint(game) is None, 5), "the hint goes when the text no longer matches")
    game.desktop.xdo("key", "BackSpace")
    check(wait_for(lambda: hint(game), 5) is not None, "and comes back when it matches again")
    added = game.say("", until=1)
    check(added and added[0].startswith(" <Вы> " + typed), "Enter echoes the Latin line as a wrong answer")
    check(wait_for(lambda: hint(game) is None, 5), "the hint goes when the line is sent")
    # The streak was broken by the wrong line alone: the right answer now starts it again.
    added = game.say(word, until=lambda lines: any("Цепочка: " in line for line in lines))
    check(any("Цепочка: 1" in line for line in added), "the streak counts as before the hint")
    game.stop()
finally:
    desktop.close(show_logs=bool(failures))
finish("e2e_layout_hint")
