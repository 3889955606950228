"""End-to-end play of Lexiquester: a real binary in a fresh program folder under Xvfb,
typed into with xdotool and read through the accessibility bus."""

import math
import os
import re
import shutil
import struct
import subprocess
import sys
import wave

import pyatspi

from desk import Desktop, Game as Start, find
from harness import check, failures, finish, wait_for

PROGRAM, DICTIONARY = sys.argv[1], sys.argv[2]
SCREENSHOT = sys.argv[3] if len(sys.argv) > 3 else None

# A display, a keyboard that types Cyrillic, a session bus of this run's own, and a sound
# server with a sink but no hardware.
desktop = Desktop(sound=True)
env = desktop.env
work = desktop.work
xdo = desktop.xdo
have_pulse = desktop.have_pulse
game = desktop.program_folder(PROGRAM, DICTIONARY)
settings_path = os.path.join(game, "Settings.ini")


def sink_inputs():
    out = subprocess.run(["pactl", "list", "short", "sink-inputs"], env=env, capture_output=True, text=True)
    return out.stdout.strip()


def Game():
    return Start(desktop, game)


def write_tone(path):
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(44100)
        frames = b"".join(struct.pack("<hh", int(8000 * math.sin(i * 0.05)), int(8000 * math.sin(i * 0.05)))
                          for i in range(44100 * 2))
        out.writeframes(frames)


BOT = " <Lexiquester> "


def scored(added):
    """Whether the lines after an answer have come up to its score line."""
    return bool(added) and added[-1].startswith(BOT + "Общие очки: ")


try:
    # First start in an empty program folder.
    g = Game()
    extents = g.frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    check((extents.width, extents.height) == (800, 450), f"the window is 800 × 450 ({extents.width} × {extents.height})")
    lines = wait_for(lambda: len(g.lines()) == 3 and g.lines(), 5)
    check(lines and lines[0].endswith("Добро пожаловать в тренажер Lexiquester!"), "the first welcome line")
    check(lines and len(lines) == 3 and "!поехали" in lines[1] and "знак вопроса" in lines[2],
          "exactly three welcome lines")
    name = g.attributes(13)
    stamp = g.attributes(2)
    body = g.attributes(30)
    print("     attributes: name", name, "stamp", stamp, "body", body)
    check(name.get("weight") == "bold" or name.get("font-weight") in ("700", "bold"), "the bot's name is bold")
    check(name.get("fg-color") == "255,0,0", "the bot's name is red")
    check(stamp.get("fg-color") == "128,128,128", "the timestamp is grey")
    check(body.get("font-weight") in (None, "400", "normal"), "the body is regular")

    # The commands in each state.
    check(g.say("!пауза") == [BOT + "Игра еще даже не начиналась, чтобы ее ставить на паузу!"], "pause before the start")
    check(g.say("!продолжим") == [BOT + "Интересно, а кто начинал игру и ставил ее на паузу, чтобы потом продолжать?"],
          "resume before the start")
    help_lines = g.say("?", 6)
    check(len(help_lines) == 6 and help_lines[0] == BOT + " " * 10 + "Доступные команды:", "help lists six lines")
    check(g.say("!что", 3) == ["", BOT + "Неверная команда", ""], "an unknown command")
    check(g.say("привет") == [" <Вы> привет"], "chatter is echoed")
    start_at = len(g.lines())
    check(g.say("!поехали") == [BOT + "Игра началась!"], "the start")
    check(g.say("!поехали") == [BOT + "Игра и без того уже вовсю идет!"], "a second start")
    check(g.say("!пауза") == [BOT + "Игра приостановлена!"], "the pause")
    check(g.say("!пауза") == [BOT + "Игра и без того на паузе!"], "a second pause")
    check(g.say("!продолжим") == [BOT + "Игра возобновлена!"], "the resume")

    # A whole question, answered by typing the word read from the transcript.
    word = g.wait_question(start_at)
    check(bool(word), f"a question is posted ({word!r})")
    added = g.say(word, scored)
    verdict = [line for line in added if line.endswith(" секунды - от вас получен верный ответ")]
    check(len(verdict) == 1 and re.match(r"^ <Lexiquester> \d+\.\d\d секунды", verdict[0]), "the verdict")
    check(any(line.startswith(BOT + "Установлен новый рекорд скорости для слова из ") for line in added),
          "the first answer sets a record")
    points = len(word) + 1
    check(added[-1] == BOT + f"Общие очки: {points};  Очки за сеанс: {points};  Цепочка: 1", "the score line")
    top = g.say("!топ")
    check(len(top) == 1 and top[0].startswith(BOT + f"Рекорд слова длиной {len(word)} букв - "), "the records")
    if SCREENSHOT and shutil.which("import"):
        subprocess.run(["import", "-window", g.window, SCREENSHOT], env=env)

    # Ctrl+Backspace on a line.
    g.type("раз два три", enter=False)
    wait_for(lambda: g.input_text() == "раз два три", 3)
    xdo("key", "ctrl+BackSpace")
    check(wait_for(lambda: g.input_text() == "раз два", 3), f"Ctrl+Backspace deletes the last word ({g.input_text()!r})")
    xdo("key", "ctrl+a")
    xdo("key", "BackSpace")
    wait_for(lambda: g.input_text() == "", 3)

    # "!выход" writes the settings file.
    check(g.stop() == 0, "\"!выход\" ends the program")
    stored = open(settings_path, encoding="utf-8").read()
    check(f"\noch={points}\n" in stored, "the points total is stored")
    record = re.search(rf"\n{len(word)}=(\d+)\n", stored)
    check(record is not None and int(record.group(1)) < 99999500, "the record is stored")

    # Second start: a sound for correct answers, the points total and the record restored.
    tone = os.path.join(work, "верно.wav")
    write_tone(tone)
    with open(settings_path, encoding="utf-8") as f:
        text = f.read()
    with open(settings_path, "w", encoding="utf-8") as f:
        # The record cue cuts the correct-word cue short, so both slots get the tone.
        f.write(text.replace("\nsound1=\n", f"\nsound1={tone}\n").replace("\nsound3=\n", f"\nsound3={tone}\n"))
    g = Game()
    sound_box = find(g.app, pyatspi.ROLE_ENTRY, "Верно введенное слово:") or \
        find(g.app, pyatspi.ROLE_TEXT, "Верно введенное слово:")
    if sound_box is not None:
        box_text = sound_box.queryText()
        check(box_text.getText(0, box_text.characterCount) == "верно", "the sound box shows the file's name")
    top = g.say("!топ")
    check(len(top) == 1 and top[0].startswith(BOT + f"Рекорд слова длиной {len(word)} букв - "),
          f"the record is restored ({top!r}, input {g.input_text()!r})")
    if have_pulse:
        play = find(g.app, pyatspi.ROLE_PUSH_BUTTON, "Проиграть: Верно введенное слово:")
        check(play is not None, "the play button is found by role and name")
        if play is not None:
            action = play.queryAction()
            action.doAction(0)
            check(wait_for(lambda: sink_inputs() != "", 3), "the play button creates a playback stream")
            wait_for(lambda: sink_inputs() == "", 5)
    start_at = len(g.lines())
    g.say("!поехали")
    total = points
    for streak in (1, 2):
        word = g.wait_question(start_at)
        if not check(bool(word), f"question {streak} of the second game ({word!r})"):
            print("\n".join(g.bodies()[-15:]))
            break
        start_at = len(g.lines())
        added = g.say(word, scored)
        if have_pulse and streak == 1:
            check(wait_for(lambda: sink_inputs() != "", 3), "a correct answer sounds its cue")
        total += len(word) + streak
        check(added and added[-1].startswith(BOT + f"Общие очки: {total};"), f"the total grows to {total}")
        start_at = len(g.lines())
    added = g.say("опечатка", 2)
    check(added == [" <Вы> опечатка", BOT + "Цепочка безошибочных ответов прервана!"],
          "a wrong line breaks the streak")
    check(g.stop() == 0, "\"!выход\" ends the second game")
    check(f"\noch={total}\n" in open(settings_path, encoding="utf-8").read(), "the new total is stored")
finally:
    desktop.close(show_logs=bool(failures) or sys.exc_info()[0] is not None)

finish("e2e")
