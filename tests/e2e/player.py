"""A player at the real program: it starts it, types with xdotool and reads the window
through the accessibility bus (AT-SPI)."""

import os
import subprocess
import time

import pyatspi

from harness import check, wait_for

CAPTION = "Lexiquester v.0.0.7"
BOT = " <Lexiquester> "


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


def walk(node):
    """Every accessible below node, node first."""
    try:
        yield node
        for child in node:
            if child is not None:
                yield from walk(child)
    except Exception:
        return


def shown_texts(node):
    """What a player reads in a dialog: its title, every name, every text's content."""
    texts = []
    for item in walk(node):
        try:
            if item.name:
                texts.append((item.getRoleName(), item.name))
            if item.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
                text = item.queryText()
                content = text.getText(0, text.characterCount)
                if content and content != item.name:
                    texts.append((item.getRoleName() + " text", content))
        except Exception:
            pass
    return texts


class Game:
    def __init__(self, program, env, cwd, processes, wait_window=True):
        self.env = env
        self.process = subprocess.Popen([program], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        processes.append(self.process)
        self.window = None
        self.app = wait_for(self._application, 20)
        check(self.app is not None, "the program is on the accessibility bus")
        if wait_window:
            self.open_window()

    def open_window(self):
        window = wait_for(lambda: self.xdo("search", "--onlyvisible", "--name", CAPTION), 20)
        self.window = window.split()[0] if window else None
        check(bool(self.window), "the window opens")
        self.xdo("windowfocus", "--sync", self.window)
        self.transcript = wait_for(lambda: find(self.app, pyatspi.ROLE_TEXT, "Журнал чата")
                                   or find(self.app, pyatspi.ROLE_ENTRY, "Журнал чата"), 10)
        self.input = find(self.app, pyatspi.ROLE_ENTRY, "Поле ввода") or \
            find(self.app, pyatspi.ROLE_TEXT, "Поле ввода")
        check(self.transcript is not None and self.input is not None, "the transcript and the input line are found")
        wait_for(lambda: len(self.lines()) >= 3, 10)

    def _application(self):
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.name.lower().startswith("lexiquester") and \
                        app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                pass
        return None

    def xdo(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True).stdout.strip()

    def dialog(self, exclude=()):
        """A window of the program other than the main window, such as a dialog or a message box."""
        for child in self.app:
            try:
                if child is not None and child.name != CAPTION and child not in exclude and \
                        child.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT, pyatspi.ROLE_FRAME,
                                            pyatspi.ROLE_WINDOW, pyatspi.ROLE_FILE_CHOOSER,
                                            pyatspi.ROLE_COLOR_CHOOSER) and \
                        child.getState().contains(pyatspi.STATE_SHOWING):
                    return child
            except Exception:
                pass
        return None

    def click(self, node):
        """A mouse click in the middle of the accessible, as a player clicks it."""
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.xdo("mousemove", "--sync", str(box.x + box.width // 2), str(box.y + box.height // 2))
        self.xdo("click", "1")

    def press(self, name):
        button = find(self.app, pyatspi.ROLE_PUSH_BUTTON, name)
        check(button is not None, f"the button \"{name}\" is found")
        if button is not None:
            button.queryAction().doAction(0)
        return button

    def text(self):
        text = self.transcript.queryText()
        return text.getText(0, text.characterCount)

    def lines(self):
        return self.text().split("\n")

    def bodies(self):
        return [line[10:] if line.startswith("[") else line for line in self.lines()]

    def type(self, text, enter=True):
        self.xdo("windowfocus", "--sync", self.window)
        if not self.input.getState().contains(pyatspi.STATE_FOCUSED):
            self.input.queryComponent().grabFocus()
            wait_for(lambda: self.input.getState().contains(pyatspi.STATE_FOCUSED), 3)
        self.xdo("type", "--delay", "15", text)
        if enter:
            self.xdo("key", "Return")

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
                if line.startswith(BOT + "Слово № ") and len(lines) > i + 4:
                    return lines[i + 4][30:]
            return None
        return wait_for(word, timeout)

    def answer_one(self):
        """Starts the game, answers the first question and returns the word and the lines added."""
        start_at = len(self.lines())
        self.say("!поехали")
        word = self.wait_question(start_at)
        check(bool(word), f"a question is posted ({word!r})")
        return word, (self.say(word) if word else [])

    def stop(self):
        self.type("!выход")
        try:
            return self.process.wait(10)
        except subprocess.TimeoutExpired:
            return None
