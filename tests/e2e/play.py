"""End-to-end play of Lexiquester: a real binary in a fresh program folder under Xvfb,
typed into with xdotool and read through the accessibility bus."""

import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import wave

import pyatspi

from harness import check, finish, start_display, stop_all, wait_for

PROGRAM, DICTIONARY = sys.argv[1], sys.argv[2]
SCREENSHOT = sys.argv[3] if len(sys.argv) > 3 else None

processes = []


def start(args, **kwargs):
    process = subprocess.Popen(args, stdin=subprocess.DEVNULL, **kwargs)
    processes.append(process)
    return process


work = tempfile.mkdtemp(prefix="lexiquester-e2e-")
home = os.path.join(work, "home")
runtime = os.path.join(work, "runtime")
for folder in (home, runtime):
    os.makedirs(folder, mode=0o700)
env = dict(os.environ)
env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
           XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
           QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb", NO_AT_BRIDGE="0")
env.pop("QT_QPA_PLATFORM_PLUGIN_PATH", None)

# The program folder: the built program and a small dictionary, nothing else.
game = os.path.join(work, "game")
os.makedirs(os.path.join(game, "dic"))
shutil.copy2(PROGRAM, os.path.join(game, "lexiquester"))
# The sound plugin, loaded at the first cue, lies beside the program.
shutil.copy2(os.path.join(os.path.dirname(os.path.abspath(PROGRAM)), "lexiquester-sound.so"), game)
shutil.copy2(DICTIONARY, os.path.join(game, "dic", "dict"))
settings_path = os.path.join(game, "Settings.ini")

# A display, a keyboard that types Cyrillic, and a sound server with a sink but no hardware.
env["DISPLAY"] = start_display(processes)
subprocess.run(["setxkbmap", "-layout", "us,ru"], env=env, check=True)

have_pulse = shutil.which("pulseaudio") and shutil.which("pactl")
if have_pulse:
    start(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
           "--load=module-native-protocol-unix", "--load=module-null-sink sink_name=e2e",
           "--load=module-always-sink"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: subprocess.run(["pactl", "info"], env=env, capture_output=True).returncode == 0)


def xdo(*args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True).stdout.strip()


def sink_inputs():
    out = subprocess.run(["pactl", "list", "short", "sink-inputs"], env=env, capture_output=True, text=True)
    return out.stdout.strip()


def find(node, role, name=None):
    """The first accessible below node with the role (and the name)."""
    try:
        if node.getRole() == role and (name is None or node.name == name):
            return node
        for child in node:
            if child is not None:
                found = find(child, role, name)
                if found is not None:
                    return found
    except Exception:
        pass
    return None


def dump(node, depth=0):
    try:
        print("  " * depth + f"{node.getRoleName()} {node.name!r}")
        for child in node:
            if child is not None:
                dump(child, depth + 1)
    except Exception:
        pass


class Game:
    def __init__(self):
        self.process = start([os.path.join(game, "lexiquester")], cwd=work, env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.window = wait_for(lambda: xdo("search", "--onlyvisible", "--name", "Lexiquester v.0.0.7"), 20)
        self.window = self.window.split()[0] if self.window else None
        check(bool(self.window), "the window opens")
        xdo("windowfocus", "--sync", self.window)
        self.app = wait_for(self._application, 20)
        check(self.app is not None, "the program is on the accessibility bus")
        self.frame = find(self.app, pyatspi.ROLE_FRAME, "Lexiquester v.0.0.7") or \
            find(self.app, pyatspi.ROLE_WINDOW, "Lexiquester v.0.0.7")
        check(self.frame is not None, "the window is announced as a window with its caption")
        if os.environ.get("E2E_DUMP"):
            dump(self.app)
        self.transcript = find(self.app, pyatspi.ROLE_TEXT, "Журнал чата") or \
            find(self.app, pyatspi.ROLE_ENTRY, "Журнал чата")
        self.input = find(self.app, pyatspi.ROLE_ENTRY, "Поле ввода") or \
            find(self.app, pyatspi.ROLE_TEXT, "Поле ввода")
        check(self.transcript is not None, "the transcript is found by role and name")
        check(self.input is not None, "the input line is found by role and name")

    def _application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name.lower().startswith("lexiquester"):
                if find(app, pyatspi.ROLE_ENTRY, "Поле ввода") or find(app, pyatspi.ROLE_TEXT, "Поле ввода"):
                    return app
        return None

    def text(self):
        text = self.transcript.queryText()
        return text.getText(0, text.characterCount)

    def lines(self):
        return self.text().split("\n")

    def bodies(self):
        return [line[10:] if line.startswith("[") else line for line in self.lines()]

    def input_text(self):
        text = self.input.queryText()
        return text.getText(0, text.characterCount)

    def attributes(self, offset):
        attrs = self.transcript.queryText().getAttributes(offset)
        result = {}
        for item in re.split(r";\s*", attrs[0] if isinstance(attrs, (list, tuple)) else attrs):
            if ":" in item:
                key, value = item.split(":", 1)
                result[key.strip()] = value.strip()
        return result

    def type(self, text, enter=True):
        xdo("windowfocus", "--sync", self.window)
        xdo("type", "--delay", "15", text)
        if enter:
            xdo("key", "Return")

    def say(self, text):
        """Types a line, presses Enter and returns the lines that it added."""
        before = len(self.lines())
        self.type(text)
        wait_for(lambda: len(self.lines()) > before or self.process.poll() is not None, 3)
        time.sleep(0.1)
        return self.bodies()[before:]

    def wait_question(self, after, timeout=12):
        """Waits for the next question block and returns its word."""
        def word():
            lines = self.bodies()[after:]
            for i, line in enumerate(lines):
                if line.startswith(" <Lexiquester> Слово № ") and len(lines) > i + 4:
                    return lines[i + 4][30:]
            return None
        return wait_for(word, timeout)

    def stop(self, by_command=True):
        if by_command:
            self.type("!выход")
        return self.process.wait(10)


def write_tone(path):
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(44100)
        frames = b"".join(struct.pack("<hh", int(8000 * math.sin(i * 0.05)), int(8000 * math.sin(i * 0.05)))
                          for i in range(44100 * 2))
        out.writeframes(frames)


BOT = " <Lexiquester> "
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
    help_lines = g.say("?")
    check(len(help_lines) == 6 and help_lines[0] == BOT + " " * 10 + "Доступные команды:", "help lists six lines")
    check(g.say("!что") == ["", BOT + "Неверная команда", ""], "an unknown command")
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
    added = g.say(word)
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
        added = g.say(word)
        if have_pulse and streak == 1:
            check(wait_for(lambda: sink_inputs() != "", 3), "a correct answer sounds its cue")
        total += len(word) + streak
        check(added and added[-1].startswith(BOT + f"Общие очки: {total};"), f"the total grows to {total}")
        start_at = len(g.lines())
    added = g.say("опечатка")
    check(added == [" <Вы> опечатка", BOT + "Цепочка безошибочных ответов прервана!"],
          "a wrong line breaks the streak")
    check(g.stop() == 0, "\"!выход\" ends the second game")
    check(f"\noch={total}\n" in open(settings_path, encoding="utf-8").read(), "the new total is stored")
finally:
    stop_all(processes)
    shutil.rmtree(work, ignore_errors=True)

finish("e2e")
