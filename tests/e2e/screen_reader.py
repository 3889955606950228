"""A round played with Orca, the screen reader, as a blind player hears it: the real program on
Xvfb with the accessibility bus and an Orca of the test's own (`orca --debug-file`). Every
`SPEECH OUTPUT:` line of Orca's log is what it says, with the moment Orca said it; how long each
text takes to say comes from espeak-ng at its default rate, Orca's default voice. Where
announcements queue (Orca before 48 with Qt before 6.8), a text starts when the one before it
has been said, or at once after a key (a key cuts Orca's speech short); where each announcement
cuts short the one before (Qt's assertive announcements), it starts when it is said.

Checked: the welcome heard once, with the input line; the layout note, replies and the help; each
question's word heard first, within a second of the question reaching the screen, at the
shortest delay between questions (one second) and through a verdict, a record, a wrong line
and a time-out; the word in the input line's description while its question is open; the
colours and sounds of the panel by Tab. The focus stays in the input line.

This Orca runs beside any other of the same user and disturbs none: Orca's launcher refuses to
start where `pgrep` finds another Orca, so it is given a `pgrep` that finds none; it is never
started with --replace, which ends every Orca of the user. Its speech-dispatcher is the run's own,
configured with the dummy module alone, never the machine's speech modules; where that module finds
no sound device (a session without a sound server), speech-dispatcher does not start and Orca runs
without speech ("SPEECH: Not available" in its log). Its log says what it would say either way."""

import os
import re
import subprocess
import sys
import time
import wave

from desk import Desktop, Game
from harness import check, finish, require, show_log, wait_for
from orca_run import prepare_orca

require("e2e_screen_reader", ["Xvfb", "xdotool", "setxkbmap", "dbus-daemon", "orca", "espeak-ng"],
        accessibility=True)
import pyatspi  # noqa: E402

PROGRAM, DICTIONARY = sys.argv[1], sys.argv[2]

desktop = Desktop()
folder = desktop.program_folder(PROGRAM, DICTIONARY)
# The shortest delay between questions (one second after a verdict) and a time-out of five
# seconds, so that a question also runs out.
with open(os.path.join(folder, "Settings.ini"), "w", encoding="utf-8") as settings:
    settings.write("[settings]\nottime=1\ndotime=1\ntiming=5\n")
orca_log = os.path.join(desktop.work, "orca-debug.log")
STAMP = r"(\d\d):(\d\d):(\d\d\.\d+) - "
SPEECH = re.compile(STAMP + r"SPEECH OUTPUT: '(.*?)' ?(?:\{|$)", re.MULTILINE)
INTERRUPT = re.compile(STAMP + r"(?:DEFAULT: Interrupting presentation|SPEECH: Interrupting)", re.MULTILINE)
# The question block reaching the chat, as Orca logs the event when it comes (Orca 43) or when it
# takes it up (Orca 48); each block once, by its header.
QUESTION = re.compile(STAMP + r"EVENT MANAGER: (?:Dequeued )?object:text-changed:insert for \[text[^\]]*Журнал чата.*?"
                      r"(\[\d\d:\d\d:\d\d\] <Lexiquester> Слово № \d+)", re.MULTILINE)


def questions_shown():
    """When each question block reached the chat, in order."""
    seen = {}
    for m in QUESTION.finditer(orca_log_text()):
        seen.setdefault(m.group(4), seconds(m))
    return list(seen.values())


def seconds(match):
    return int(match.group(1)) * 3600 + int(match.group(2)) * 60 + float(match.group(3))


def orca_log_text():
    try:
        with open(orca_log, encoding="utf-8", errors="replace") as log:
            return log.read()
    except FileNotFoundError:
        return ""


def utterances():
    """What Orca has said so far, in order: (moment, text)."""
    return [(seconds(m), m.group(4)) for m in SPEECH.finditer(orca_log_text())]


def spoken():
    return [text for _, text in utterances()]


_durations = {}


def duration(text):
    """How long espeak-ng takes to say the text in Russian at its default rate."""
    if text not in _durations:
        path = os.path.join(desktop.work, "say.wav")
        subprocess.run(["espeak-ng", "-v", "ru", "-w", path, text], check=True, capture_output=True)
        with wave.open(path) as sound:
            _durations[text] = sound.getnframes() / sound.getframerate()
    return _durations[text]


def heard(cutting):
    """Each utterance with the moment it starts to be heard: (start, text). cutting: each new
    text cuts short the one before (assertive announcements); otherwise texts queue, and a key
    cuts short what is being said and what waits."""
    log = orca_log_text()
    events = [(seconds(m), "say", m.group(4)) for m in SPEECH.finditer(log)]
    events += [(seconds(m), "key", None) for m in INTERRUPT.finditer(log)]
    events.sort(key=lambda event: (event[0], event[1] == "say"))
    result = []
    busy_until = 0.0
    for moment, kind, text in events:
        if kind == "key":
            busy_until = min(busy_until, moment)
            result = [(start, said) for start, said in result if start <= moment]
            continue
        start = moment if cutting else max(moment, busy_until)
        busy_until = start + duration(text)
        result.append((start, text))
    return result


def now_of_day():
    """The wall clock as Orca's log gives it: seconds since local midnight."""
    moment = time.time()
    local = time.localtime(moment)
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + (moment % 1)


def wait_heard(word, cutting, timeout=15):
    """Waits until the word has been said, as a player listens before typing (not what follows it)."""
    def said():
        for start, text in heard(cutting):
            if text.lower().startswith(word.lower() + "."):
                return now_of_day() >= start + duration(word + ".")
        return False
    return wait_for(said, timeout) is True


def said_since(mark, fragment, timeout=20):
    """Waits until Orca has said something containing fragment since mark; returns all it said since."""
    fragments = fragment if isinstance(fragment, tuple) else (fragment,)
    wait_for(lambda: any(f in s for s in spoken()[mark:] for f in fragments), timeout)
    return spoken()[mark:]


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


def start_orca(env):
    """Orca of the run's own, beside any other Orca of this user."""
    prepare_orca(env, desktop.work, orca_log)
    orca_out = open(os.path.join(desktop.work, "orca.log"), "w")
    orca = desktop.start(["orca", "--debug-file", orca_log], env=env, stdout=orca_out, stderr=orca_out)
    # Orca that did not start says so at once, not after a time-out.
    started = wait_for(lambda: orca.poll() is not None or "About to launch Orca" in orca_log_text()
                       and "SCRIPT MANAGER" in orca_log_text(), 60)
    if orca.poll() is not None or not started:
        show_log(os.path.join(desktop.work, "orca.log"))
        check(False, f"Orca started (it ended with status {orca.poll()})" if orca.poll() is not None
              else "Orca started within a minute")
        desktop.close(show_logs=True)
        finish("e2e_screen_reader")
    return orca


try:
    env = dict(desktop.env)
    start_orca(env)
    check(True, "Orca runs")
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
    qt = re.search(r"in Lexiquester \(Qt (\d+)\.(\d+)", orca_log_text())
    cutting = bool(qt) and (int(qt.group(1)), int(qt.group(2))) >= (6, 8)

    # The welcome, with the field: once.
    check(wait_for(lambda: any("Добро пожаловать" in s for s in spoken()), 10) is True and
          sum("Добро пожаловать" in s for s in spoken()) == 1, "the welcome is heard once, with the input line")
    check("!поехали" in game.input.description, "the welcome is the input line's description before the first line")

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
    started = "Игра началась!" if cutting else "Поехали."
    got = enter(game, "!поехали", started)
    check(sum(started in s for s in got) == 1, f"\"{started}\" is spoken once")
    words = []
    for answer in range(3):
        word = game.wait_question(before)
        if not check(word is not None, f"question {answer + 1} is posted"):
            break
        words.append(word)
        check(wait_for(lambda: game.input.description == word, 5) is True,
              f"the open word \"{word}\" is the input line's description")
        check(wait_heard(word, cutting), f"the word \"{word}\" is heard")
        if answer == 1:
            # A wrong line: "Неверно".
            got = enter(game, "опечатка", "Неверно")
            check(any(s.startswith("Неверно") for s in got), "a wrong line is heard as \"Неверно\"")
        before = len(game.lines())
        got = enter(game, word, ("верно.", "рекорд.") if not cutting else "Общие очки")
        if cutting:
            verdicts = [s for s in got if "от вас получен верный ответ" in s]
            check(len(verdicts) == 1 and "Общие очки" in verdicts[0] and
                  verdicts[0].index("верный ответ") < verdicts[0].index("Общие очки"),
                  "the verdict's time is heard first, then the points")
        else:
            check(any(s.strip() in ("верно.", "рекорд.") for s in got),
                  f"the verdict is heard as \"верно\", a record as \"рекорд\" ({got[-3:]})")
            check(wait_for(lambda: "от вас получен верный ответ" in game.input.description, 5) is True,
                  "the whole verdict is the input line's description until the next question")
        check(game.input.description != word, "the answered word is no longer the description")

    # The next question is left to run out; the word that replaces it is heard too.
    first = game.wait_question(before)
    replaced = game.wait_question(len(game.lines()), 15)
    check(first is not None and replaced is not None, "a question that runs out is replaced")
    if replaced:
        words += [first, replaced]
        check(wait_for(lambda: any(s.startswith(replaced + ".") for s in spoken()), 10) is True,
              "the replacing question's word is heard")

    got = enter(game, "!топ", "Рекорд слова длиной")
    check(sum("Рекорд слова длиной" in s for s in got) == 1, "\"!топ\" is spoken")
    enter(game, "!пауза", "Игра приостановлена")

    # Each question's word: heard first of its question, within a second of the question's
    # reaching the screen.
    wait_for(lambda: len(questions_shown()) >= len(words), 10)
    shown = questions_shown()
    timeline = heard(cutting)
    for index, word in enumerate(words):
        at = shown[index] if index < len(shown) else None
        start = next((s for s, text in timeline if at is not None and s >= at - 0.001 and
                      text.lower().startswith(word.lower() + ".")), None)
        lag = None if start is None or at is None else start - at
        check(lag is not None and lag < 1.0,
              f"the word \"{word}\" is heard first, {'%.0f ms' % (lag * 1000) if lag is not None else 'never'} "
              "after its question reached the screen")

    # The panel by Tab: each colour label says its colour, each sound button its sound.
    mark = len(spoken())
    tabs = 0
    while tabs < 40 and not any("Без звука" in s for s in spoken()[mark:]):
        said = len(spoken())
        game.desktop.xdo("key", "Tab")
        tabs += 1
        wait_for(lambda: len(spoken()) > said + 1, 3)
    by_tab = spoken()[mark:]
    check(any("красный" in s and "зелёный" in s for s in by_tab), "a colour label says its colour by Tab")
    check(any("Без звука" in s for s in by_tab), "a sound button says its slot's sound by Tab")
    for _ in range(tabs):
        game.desktop.xdo("key", "shift+Tab")
    check(wait_for(lambda: game.input.getState().contains(pyatspi.STATE_FOCUSED), 5) is True,
          "the focus is back in the input line")
    check(game.input.name == "Поле ввода", "the input line keeps its name")
    if cutting:
        check("object:announcement" in orca_log_text(),
              f"with Qt {qt.group(1)}.{qt.group(2)} the lines reach Orca as announcements of the input line")

    if os.environ.get("E2E_SHOW_SPEECH"):
        for start, text in timeline:
            print(f"    heard {start:.3f}: {text}")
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
