"""The program on a Linux desktop in an English session: every dialog the player can open
speaks Russian (read through the accessibility tree), the window has the program's icon, and
a new record with no record sound set plays the sound theme's alert on the sound server.

Usage: desktop_texts.py PROGRAM DICTIONARY"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

from harness import check, finish, start_display, stop_all, wait_for
from player import BOT, Game, find, shown_texts

PROGRAM, DICTIONARY = sys.argv[1], sys.argv[2]

# Words that Qt's Russian translation itself leaves in Latin letters, and the program's name.
ALLOWED = {"OK", "HTML", "Lexiquester", "WAV", "wav"}


def english(texts):
    """The texts with a Latin word that is not allowed."""
    found = []
    for role, text in texts:
        if text.startswith("/") or text.startswith("file:"):
            continue  # a folder's path
        words = re.findall(r"[A-Za-z]{2,}", text)
        if any(word not in ALLOWED for word in words):
            found.append((role, text))
    return found


def russian(texts):
    return any(re.search("[А-Яа-яЁё]", text) for _, text in texts)


processes = []
work = tempfile.mkdtemp(prefix="lexiquester-desktop-")
try:
    # The player's home and the folder the game is started from have Russian names, so
    # that the file dialog shows only what Qt itself says in Latin letters.
    home = os.path.join(work, "дом")
    runtime = os.path.join(work, "runtime")
    sounds = os.path.join(home, "звуки")
    for folder in (home, runtime, sounds):
        os.makedirs(folder, mode=0o700, exist_ok=True)
    env = {key: value for key, value in os.environ.items() if not key.startswith(("XDG_", "QT_"))}
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb", NO_AT_BRIDGE="0",
               # An English session: Qt's dialogs must be Russian all the same.
               LANG="C.UTF-8", LC_ALL="C.UTF-8", LANGUAGE="en")
    env["DISPLAY"] = start_display(processes)
    subprocess.run(["setxkbmap", "-layout", "us,ru"], env=env, check=True)

    have_pulse = shutil.which("pulseaudio") and shutil.which("pactl")
    if have_pulse:
        processes.append(subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
             "--load=module-native-protocol-unix", "--load=module-null-sink sink_name=e2e",
             "--load=module-always-sink"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_for(lambda: subprocess.run(["pactl", "info"], env=env, capture_output=True).returncode == 0)

    def sink_inputs():
        return subprocess.run(["pactl", "list", "short", "sink-inputs"], env=env, capture_output=True,
                              text=True).stdout.strip()

    # The program folder, with an empty dictionary at first.
    game = os.path.join(work, "game")
    os.makedirs(os.path.join(game, "dic"))
    shutil.copy2(PROGRAM, os.path.join(game, "lexiquester"))
    plugin = os.path.join(os.path.dirname(os.path.abspath(PROGRAM)), "lexiquester-sound.so")
    if os.path.isfile(plugin):
        shutil.copy2(plugin, game)
    open(os.path.join(game, "dic", "dict"), "wb").close()
    program = os.path.join(game, "lexiquester")

    def check_dialog(dialog, what, title=None):
        texts = shown_texts(dialog)
        if os.environ.get("E2E_DUMP"):
            print("\n".join(f"     {role}: {text!r}" for role, text in texts))
        check(russian(texts), f"{what} speaks Russian")
        foreign = english(texts)
        check(not foreign, f"{what} shows no English text {foreign!r}")
        if title is not None:
            check(dialog.name == title, f"{what} is titled \"{title}\" ({dialog.name!r})")
        buttons = [text for role, text in texts if role == "push button"]
        check(bool(buttons), f"{what} has buttons {buttons!r}")
        return texts

    # The message box of an empty dictionary, shown before the window.
    g = Game(program, env, sounds, processes, wait_window=False)
    box = wait_for(g.dialog, 20)
    check(box is not None, "the empty dictionary's message box opens")
    if box is not None:
        texts = check_dialog(box, "the message box")
        check(any(text == "Словарь пустой" for _, text in texts), "the message box says \"Словарь пустой\"")
        ok = find(box, pyatspi.ROLE_PUSH_BUTTON)
        check(ok is not None and ok.name == "OK", f"its button is Qt's Russian \"OK\" ({ok and ok.name!r})")
        if ok is not None:
            ok.queryAction().doAction(0)
    g.open_window()

    # The window's icon is the program's own.
    icon = subprocess.run(["xprop", "-id", g.window, "_NET_WM_ICON"], env=env, capture_output=True,
                          text=True).stdout if shutil.which("xprop") else ""
    sizes = re.findall(r"Icon \((\d+) x (\d+)\)", icon)
    check(bool(sizes), f"the window has an icon ({sizes!r})")

    # The colour dialog, from a colour label.
    label = find(g.app, pyatspi.ROLE_LABEL, "Цвет текста в поле ввода")
    check(label is not None, "the colour label is found")
    if label is not None:
        g.click(label)
        dialog = wait_for(g.dialog, 10)
        check(dialog is not None, "a click on the label opens the colour dialog")
        if dialog is not None:
            check_dialog(dialog, "the colour dialog", "Выбор цвета")
            cancel = find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Отмена")
            check(cancel is not None, "the colour dialog has \"Отмена\"")
            if cancel is not None:
                cancel.queryAction().doAction(0)
            check(wait_for(lambda: g.dialog() is None, 5), "\"Отмена\" closes the colour dialog")

    # The file dialog, from a sound's "..." button.
    # Focused and pressed with the space bar, as the panel may have scrolled it out of
    # sight; an accessible action would wait for the modal dialog to end.
    choose = find(g.app, pyatspi.ROLE_PUSH_BUTTON, "Выбрать файл: Верно введенное слово:")
    check(choose is not None, "the sound's \"...\" button is found")
    if choose is not None:
        choose.queryComponent().grabFocus()
        wait_for(lambda: choose.getState().contains(pyatspi.STATE_FOCUSED), 5)
        g.xdo("key", "space")
    dialog = wait_for(g.dialog, 10)
    check(dialog is not None, "the \"...\" button opens the file dialog")
    if dialog is not None:
        check_dialog(dialog, "the file dialog")
        cancel = find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Отмена")
        check(cancel is not None, "the file dialog has \"Отмена\"")
        if cancel is not None:
            cancel.queryAction().doAction(0)
        check(wait_for(lambda: g.dialog() is None, 5), "\"Отмена\" closes the file dialog")
    check(g.stop() == 0, "\"!выход\" ends the program")

    # A new record with no sound chosen for it plays the sound theme's alert.
    shutil.copy2(DICTIONARY, os.path.join(game, "dic", "dict"))
    stored = open(os.path.join(game, "Settings.ini"), encoding="utf-8").read()
    check("\nsound3=\n" in stored, "no record sound is set")
    g = Game(program, env, sounds, processes)
    if have_pulse:
        check(wait_for(lambda: sink_inputs() == "", 5), "nothing plays before the answer")
        word, added = g.answer_one()
        check(any(line.startswith(BOT + "Установлен новый рекорд скорости") for line in added), "a new record")
        check(wait_for(lambda: sink_inputs() != "", 5), "the record plays the alert on the sound server")
        check(wait_for(lambda: sink_inputs() == "", 10), "the alert ends by itself")
    check(g.stop() == 0, "\"!выход\" ends the second game")
finally:
    stop_all(processes)
    shutil.rmtree(work, ignore_errors=True)

finish("desktop texts test")
