"""The program on a Linux desktop in an English session: every dialog the player can open
speaks Russian (read through the accessibility tree), the window has the program's icon, and
a new record with no record sound set plays the sound theme's alert on the sound server.

Usage: desktop_texts.py PROGRAM DICTIONARY"""

import os
import re
import shutil
import subprocess
import sys
import wave

from harness import require  # noqa: E402

require("desktop texts test", ("Xvfb", "xdotool", "setxkbmap", "dbus-daemon"), accessibility=True)
import pyatspi  # noqa: E402

from desk import Desktop, Game, find  # noqa: E402
from harness import check, failures, finish, show_log, wait_for  # noqa: E402
from sounds import StreamWatch, streams  # noqa: E402
from windows import application, click, focus, other_window, shown_texts  # noqa: E402

PROGRAM, DICTIONARY = sys.argv[1], sys.argv[2]
BOT = " <Lexiquester> "

# Latin words that Qt's Russian translation itself keeps, the program's name and the file filter.
KEPT = {"OK", "HTML", "Lexiquester", "WAV", "wav"}


def regional(role, text):
    """A date or a size in a file list, which Qt writes in the session's regional format."""
    return role in ("table cell", "list item") and \
        (re.search(r"\d:\d\d", text) is not None or re.fullmatch(r"[\d.,]+ \w+", text) is not None)


def english(texts, names):
    """The texts with a Latin word that is neither kept nor the name of a file or folder shown."""
    found = []
    for role, text in texts:
        if text.startswith("/") or text in names or regional(role, text):
            continue
        if any(word not in KEPT for word in re.findall(r"[A-Za-z]{2,}", text)):
            found.append((role, text))
    return found


desktop = Desktop(sound=True)
env = desktop.env
try:
    # An English session: Qt's dialogs must speak Russian all the same.
    env.update(LANG="C.UTF-8", LC_ALL="C.UTF-8", LANGUAGE="en")
    game = desktop.program_folder(PROGRAM, DICTIONARY)
    program = os.path.join(game, "lexiquester")
    dictionary = os.path.join(game, "dic", "dict")
    # A sound where the file dialog opens, so that it lists the kind of a sound file.
    with wave.open(os.path.join(desktop.work, "звонок.wav"), "wb") as tone:
        tone.setnchannels(1)
        tone.setsampwidth(2)
        tone.setframerate(8000)
        tone.writeframes(b"\0\0" * 800)
    # What the file dialog lists as files and folders: the player's, not Qt's words.
    shown_names = set(os.listdir(desktop.work)) | {os.path.basename(env["HOME"]), "game", "dic"}

    def check_dialog(dialog, what, title=None):
        texts = shown_texts(dialog)
        if os.environ.get("E2E_DUMP"):
            print("\n".join(f"     {role}: {text!r}" for role, text in texts))
        check(any(re.search("[А-Яа-яЁё]", text) for _, text in texts), f"{what} speaks Russian")
        foreign = english(texts, shown_names | set(os.listdir(os.getcwd())))
        check(not foreign, f"{what} shows no English text {foreign!r}")
        if title is not None:
            check(dialog.name == title, f"{what} is titled \"{title}\" ({dialog.name!r})")
        # AT-SPI names the role "push button" up to 2.46 (Debian 12), "button" later (Debian 13).
        buttons = [text for role, text in texts if role in ("push button", "button")]
        check(bool(buttons), f"{what} has buttons {buttons!r}")
        return texts

    # An empty dictionary: its message box comes before the window.
    open(dictionary, "wb").close()
    log_path = os.path.join(desktop.work, "empty-dictionary.log")
    with open(log_path, "w") as log:
        first = desktop.start([program], cwd=desktop.work, stdout=log, stderr=subprocess.STDOUT)
    app = wait_for(lambda: application(first.pid), 20)
    box = wait_for(lambda: app is not None and other_window(app), 20)
    check(bool(box), "the empty dictionary's message box opens")
    if box:
        texts = check_dialog(box, "the message box")
        check(any(text == "Словарь пустой" for _, text in texts), "the message box says \"Словарь пустой\"")
        ok = find(box, pyatspi.ROLE_PUSH_BUTTON)
        # Qt's Russian translation keeps "OK" as it is.
        check(ok is not None and ok.name == "OK", f"its one button is Qt's Russian \"OK\" ({ok and ok.name!r})")
        if ok is not None:
            ok.queryAction().doAction(0)
        check(wait_for(lambda: desktop.xdo("search", "--onlyvisible", "--pid", str(first.pid), "--name",
                                           "^Lexiquester v"), 10), "then the window opens")
    first.terminate()
    if not check(first.wait(20) == 0, "a termination signal ends it cleanly"):
        show_log(log_path)

    shutil.copy2(DICTIONARY, dictionary)
    g = Game(desktop, game)

    # The window's icon is the program's own, at the sizes a desktop shows.
    icon = subprocess.run(["xprop", "-id", g.window, "_NET_WM_ICON"], env=env, capture_output=True,
                          text=True).stdout if shutil.which("xprop") else ""
    sizes = re.findall(r"Icon \((\d+) x (\d+)\)", icon)
    check(("16", "16") in sizes and ("64", "64") in sizes, f"the window has the program's icon ({sizes!r})")

    # The colour dialog, from a colour label.
    label = find(g.app, pyatspi.ROLE_PUSH_BUTTON, "Цвет текста в поле ввода") or \
        find(g.app, pyatspi.ROLE_LABEL, "Цвет текста в поле ввода")
    check(label is not None, "the colour label is found")
    if label is not None:
        click(desktop, label)
        dialog = wait_for(lambda: other_window(g.app), 10)
        check(bool(dialog), "a click on the label opens the colour dialog")
        if dialog:
            check_dialog(dialog, "the colour dialog", "Выбор цвета")
            cancel = find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Отмена")
            check(cancel is not None, "the colour dialog has \"Отмена\"")
            if cancel is not None:
                cancel.queryAction().doAction(0)
            check(wait_for(lambda: not other_window(g.app), 5), "\"Отмена\" closes the colour dialog")

    # The file dialog, from a sound's "..." button: focused and pressed with the space bar, as
    # the panel may have scrolled it out of sight, and an accessible action would wait for
    # the modal dialog to end.
    choose = find(g.app, pyatspi.ROLE_PUSH_BUTTON, "Выбрать файл: Верно введенное слово:")
    check(choose is not None, "the sound's \"...\" button is found")
    if choose is not None:
        # Qt does not announce a tool button's focus on the bus; the dialog shows that it had it.
        choose.queryComponent().grabFocus()
        desktop.xdo("key", "space")
        dialog = wait_for(lambda: other_window(g.app), 10)
        check(bool(dialog), "the \"...\" button opens the file dialog")
        if dialog:
            texts = check_dialog(dialog, "the file dialog", "Открыть")
            kinds = {text for role, text in texts if role in ("table cell", "list item")}
            check({"Папка", "Аудио WAV"} <= kinds, f"the file list names the kinds in Russian ({sorted(kinds)!r})")
            cancel = find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Отмена")
            check(cancel is not None, "the file dialog has \"Отмена\"")
            if cancel is not None:
                cancel.queryAction().doAction(0)
            check(wait_for(lambda: not other_window(g.app), 5), "\"Отмена\" closes the file dialog")

    # A new record with no sound chosen for it plays the sound theme's alert.
    if desktop.have_pulse:
        focus(g.input)
        check(wait_for(lambda: not streams(desktop), 5), "nothing plays before the answer")
        watch = StreamWatch(desktop)
        start_at = len(g.lines())
        g.say("!поехали")
        word = g.wait_question(start_at)
        check(bool(word), f"a question is posted ({word!r})")
        added = g.say(word or "", until=lambda lines: bool(lines) and lines[-1].startswith(BOT + "Общие очки"))
        check(any(line.startswith(BOT + "Установлен новый рекорд скорости") for line in added), "a new record")
        check(watch.started(), "the record plays the alert on the sound server")
        check(wait_for(lambda: not streams(desktop), 10), "the alert ends by itself")
    focus(g.input)
    check(g.stop() == 0, "\"!выход\" ends the game")
    settings = open(os.path.join(game, "Settings.ini"), encoding="utf-8").read()
    check(all(f"\nsound{slot}=\n" in settings for slot in (1, 2, 3)), "no sound was chosen for any cue")
finally:
    desktop.close(show_logs=bool(failures))

finish("desktop texts test")
