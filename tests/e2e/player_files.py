"""The player's files under attack, on the real program: symbolic links in the place of
Settings.ini (the player's own, another user's, planted in folders others may write to), two
copies of the game on one Settings.ini closing in either order and at once, a Settings.ini far
too large or unreadable, HOME unset, and a full disk at the first start's copy of the
dictionaries, repaired at the next start.

Usage: player_files.py PROGRAM
As root the attacks of other users are made with setpriv, and a second part runs as the
unprivileged user "nobody"; as another user only the cases that need no second user run."""

import hashlib
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

NOBODY = 65534
ATTACKER = 12345  # another unprivileged user, who needs no entry in the password database
BOT = " <Lexiquester> "
WORD = "кот"
SEED = "[settings]\nottime=1\ndotime=1\noch={points}\n"
FOREIGN_LINK = ("{path} — символическая ссылка, которую создал другой пользователь ({owner}). Игра не читает "
                "настройки через чужую ссылку и начинает с настроек по умолчанию; при закрытии ссылка будет "
                "заменена новым файлом настроек, а то, на что она указывает, останется нетронутым.")


def skip(reason):
    print(f"player files test: skipped: {reason}")
    sys.exit(77)


def as_user(uid, command):
    return subprocess.run(["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", "--"] + command,
                          capture_output=True, text=True)


def digest(path):
    """What a file is: its link target, or its bytes' checksum and modification time."""
    if os.path.islink(path):
        return ("link", os.readlink(path))
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return ("file", hashlib.sha256(f.read()).hexdigest(), os.stat(path).st_mtime_ns)


def tree(root):
    return sorted(os.path.relpath(os.path.join(base, name), root)
                  for base, dirs, files in os.walk(root) for name in dirs + files)


def points_in(text):
    found = re.search(r"^och=(-?\d+)$", text, re.M)
    return int(found.group(1)) if found else None


def record_in(text, length):
    found = re.search(rf"^{length}=(\d+)$", text, re.M)
    return int(found.group(1)) // 500 if found else None


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


class Session:
    """A desktop and the helpers the cases share."""

    def __init__(self):
        import pyatspi  # noqa: F401

        from desk import Desktop
        self.desktop = Desktop()
        self.work = self.desktop.work
        self.program = None
        dictionary = os.path.join(self.work, "words")
        with open(dictionary, "w", encoding="utf-8") as f:
            f.write(WORD + "\n")
        self.dictionary = dictionary

    def folder(self, name, points=None, program=None):
        folder = self.desktop.program_folder(program or self.program, self.dictionary, name)
        if points is not None:
            with open(os.path.join(folder, "Settings.ini"), "w", encoding="utf-8") as f:
                f.write(SEED.format(points=points))
        return folder

    def app_of(self, pid):
        import pyatspi
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        return None

    def boxes(self, *texts):
        """A before_window callback that answers the start-up boxes beginning with texts, in
        order, and keeps what they said in .seen."""
        import pyatspi

        from desk import find
        from harness import wait_for

        def answer(g):
            for text in texts:
                def box():
                    app = self.app_of(g.process.pid)
                    return app and find(app, pyatspi.ROLE_LABEL, lambda name: name.startswith(text))
                label = wait_for(box, 20)
                answer.seen.append(label.name if label else None)
                button = find(label.parent, pyatspi.ROLE_PUSH_BUTTON) if label else None
                if button is not None:
                    button.queryAction().doAction(0)
        answer.seen = []
        return answer

    def game(self, folder, **kwargs):
        from desk import Game
        return Game(self.desktop, folder, **kwargs)

    def answer_one(self, g):
        """Starts the game and answers its first question; True when the score line came."""
        start_at = len(g.lines())
        g.say("!поехали")
        word = g.wait_question(start_at)
        added = g.say(word or WORD, lambda lines: bool(lines) and lines[-1].startswith(BOT + "Общие очки: "))
        return bool(added) and added[-1].startswith(BOT + "Общие очки: ")

    def record_shown(self, g, length):
        """The record for the length as "!топ" shows it, in hundredths of a second."""
        for line in g.say("!топ"):
            found = re.match(rf"{BOT}Рекорд слова длиной {length} букв - (\d+)\.(\d\d) секунды$", line)
            if found:
                return int(found.group(1)) * 100 + int(found.group(2))
        return None

    def quit(self, g):
        g.type("!выход")
        try:
            return g.process.wait(20)
        except subprocess.TimeoutExpired:
            return None

    def config_settings(self):
        return os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "lexiquester", "Settings.ini")

    def close(self, failed):
        self.desktop.close(show_logs=failed)


def links_of_the_player(s, check):
    """Links in the place of Settings.ini in a program folder of the player's."""
    elsewhere = os.path.join(s.work, "dotfiles")
    os.makedirs(elsewhere)
    cases = [("the player's link to another of the player's files", os.getuid(), True),
             ("the player's link to a missing path", os.getuid(), False)]
    if os.geteuid() == 0:
        cases += [("another user's link to a stand-in for /etc/passwd", NOBODY, True),
                  ("another user's link to a missing path", NOBODY, False)]
    for number, (case, owner, exists) in enumerate(cases):
        folder = s.folder(f"links-{number}")
        target = os.path.join(elsewhere, f"target-{number}")
        original = "root:x:0:0:root:/root:/bin/bash\n[settings]\nog=7\n"
        if exists:
            with open(target, "w") as f:
                f.write(original)
        link = os.path.join(folder, "Settings.ini")
        os.symlink(target, link)
        if owner != os.getuid():
            os.lchown(link, owner, owner)
        # Someone else's link is not read through: the player is told once, at the start.
        told = s.boxes(link + " — символическая ссылка") if owner != os.getuid() else None
        g = s.game(folder, before_window=told)
        if told:
            check(told.seen == [FOREIGN_LINK.format(path=link, owner="nobody")],
                  f"{case}: the player is told ({told.seen!r})")
        check(s.quit(g) == 0, f"{case}: the game closes")
        if owner == os.getuid():
            check(os.path.islink(link) and os.readlink(link) == target, f"{case}: the link stays")
            text = read(target) if os.path.isfile(target) else ""
            check("\ndic=dict\n" in text and text.startswith(original if exists else "[Position]"),
                  f"{case}: the save is written through it, the target's own lines kept")
        else:
            check(os.path.isfile(link) and not os.path.islink(link) and "\ndic=dict\n" in read(link),
                  f"{case}: the link itself is replaced by the game's file")
            check((read(target) == original) if exists else not os.path.lexists(target),
                  f"{case}: what it pointed to is untouched")
            check("root:x:0" not in read(link), f"{case}: nothing of the target is read into the game's file")
        check(sorted(os.listdir(folder)) == ["Settings.ini", "dic", "lexiquester", "lexiquester-sound.so"]
              or sorted(os.listdir(folder)) == ["Settings.ini", "dic", "lexiquester"],
              f"{case}: nothing else appears in the program folder")
        if owner != os.getuid():
            g = s.game(folder)
            check(s.app_of(g.process.pid) is not None and s.quit(g) == 0,
                  f"{case}: the next start tells nothing and closes")


def planted_links(s, check):
    """A program folder that others may write to, with a link one of them planted to a file of
    the player's: the folder is not portable, the game keeps the player's files in the XDG
    folders and touches neither the link nor its target."""
    if os.geteuid() != 0:
        print("skip the planted links: another user is needed (run as root)")
        return
    profile = os.path.join(s.work, "profile")
    with open(profile, "w") as f:
        f.write("export PATH=$HOME/bin:$PATH\n")
    os.chmod(s.work, 0o755)
    for mode in (0o777, 0o1777):
        name = f"shared-{mode:o}"
        folder = s.folder(name)
        os.chmod(folder, mode)
        link = os.path.join(folder, "Settings.ini")
        planted = as_user(NOBODY, ["ln", "-s", profile, link])
        check(planted.returncode == 0, f"{mode:04o}: another user plants Settings.ini -> the player's profile "
                                       + planted.stderr)
        before = digest(profile), digest(link), tree(folder)
        settings = s.config_settings()
        if os.path.exists(settings):
            os.remove(settings)
        g = s.game(folder)
        check(s.answer_one(g), f"{mode:04o}: a question answered")
        check(s.quit(g) == 0, f"{mode:04o}: the game closes")
        check((digest(profile), digest(link), tree(folder)) == before,
              f"{mode:04o}: the profile, the link and the folder are untouched")
        check(os.path.isfile(settings) and points_in(read(settings)) == 4,
              f"{mode:04o}: the folder is not portable: the settings are in $XDG_CONFIG_HOME")


def two_copies(s, check):
    """Two copies on one Settings.ini, each winning 4 points from 100 and a record of its own."""
    for order in ("the first closes first", "the second closes first", "both at the same moment"):
        folder = s.folder("copies-" + order.split()[1], points=100)
        first, second = s.game(folder), s.game(folder)
        check(s.answer_one(first) and s.answer_one(second), f"{order}: each copy answers a question")
        shown = [s.record_shown(g, len(WORD)) for g in (first, second)]
        if order == "both at the same moment":
            for g in (first, second):
                g.process.send_signal(signal.SIGTERM)
            codes = [g.process.wait(20) for g in (first, second)]
        else:
            ends = (first, second) if order == "the first closes first" else (second, first)
            codes = [s.quit(g) for g in ends]
        check(codes == [0, 0], f"{order}: both copies end cleanly")
        text = read(os.path.join(folder, "Settings.ini"))
        check(points_in(text) == 108, f"{order}: the points add up to 108 ({points_in(text)})")
        record = record_in(text, len(WORD))
        check(None not in shown and record is not None and record // 10 == min(shown),
              f"{order}: the faster record stays ({record} ms; the copies showed {shown} hundredths)")
        check(sorted(os.listdir(folder)) in (["Settings.ini", "dic", "lexiquester", "lexiquester-sound.so"],
                                              ["Settings.ini", "dic", "lexiquester"]),
              f"{order}: no lock file or leftover beside the settings")


def oversized(s, check):
    """A Settings.ini of 300 MB: its settings are read, the player is told once, the file is kept
    aside and a new one written."""
    folder = s.folder("oversized")
    path = os.path.join(folder, "Settings.ini")
    with open(path, "w", encoding="utf-8") as f:
        f.write("[settings]\nottime=1\ndotime=1\njunk=")
        block = "x" * (1 << 20)
        for _ in range(300):
            f.write(block)
        f.write("\noch=100\n7=2500000\n")
    size = os.path.getsize(path)
    answer = s.boxes(path + " удалось прочитать только частично.")
    g = s.game(folder, before_window=answer)
    check(answer.seen[0] == f"{path} удалось прочитать только частично. В нем есть строки длиннее 64 КиБ, они "
                            "прочитаны не целиком. Игра берет настройки, которые удалось прочитать; при закрытии "
                            "этот файл будет сохранен под именем Settings.ini.partly-read, а вместо него записан "
                            "новый.",
          f"a 300 MB Settings.ini: the player is told ({answer.seen[0]!r:.160})")
    check(s.record_shown(g, 7) == 500, "its records are read")
    check(s.answer_one(g), "a question answered")
    check(s.quit(g) == 0, "the game closes")
    kept = path + ".partly-read"
    check(os.path.isfile(kept) and os.path.getsize(kept) == size, "the file is kept aside whole")
    text = read(path)
    check(points_in(text) == 104 and record_in(text, 7) == 5000 and os.path.getsize(path) < 1 << 20,
          f"the new file holds the points and records ({points_in(text)})")
    g = s.game(folder)
    check(s.app_of(g.process.pid) is not None and s.quit(g) == 0, "the next start tells nothing and closes")


def full_disk(s, check):
    """The first start's copy of the dictionaries onto a full disk: the system's reason, nothing
    half made, and the copy made at the next start."""
    if os.geteuid() != 0:
        print("skip the full disk: a small file system needs root to be mounted")
        return
    root = os.path.join(s.work, "pkg", "usr")
    games = os.path.join(root, "games")
    shipped = os.path.join(root, "share", "lexiquester", "dic")
    os.makedirs(games)
    os.makedirs(shipped)
    shutil.copy2(s.program, games)
    with open(os.path.join(shipped, "dict"), "w", encoding="utf-8") as f:
        f.write((WORD + "\n") * 40000)
    data = os.path.join(s.work, "small")
    os.makedirs(data)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", data], capture_output=True).returncode:
        print("skip the full disk: tmpfs cannot be mounted here")
        return
    try:
        env = dict(s.desktop.env, XDG_DATA_HOME=data)
        own = os.path.join(data, "lexiquester", "dic")
        answer = s.boxes("Не удается скопировать словарь", "Cannot open file")
        g = s.game(games, env=env, before_window=answer)
        check(answer.seen[0] is not None and answer.seen[0].endswith("На диске нет места."),
              f"a full disk: the player is told the system's reason ({answer.seen[0]!r})")
        check(s.quit(g) == 0, "the game closes")
        check(not os.path.exists(own) and os.listdir(os.path.join(data, "lexiquester")) == [],
              "nothing half copied is left")
        subprocess.run(["mount", "-o", "remount,size=8m", data], check=True)
        g = s.game(games, env=env)
        check(any("Добро пожаловать" in line for line in g.lines()), "the next start: the welcome lines")
        check(s.answer_one(g), "the next start: words come")
        check(s.quit(g) == 0, "the game closes")
        check(os.path.isfile(os.path.join(own, "dict")) and
              digest(os.path.join(own, "dict"))[1] == digest(os.path.join(shipped, "dict"))[1],
              "the dictionary is copied whole")
    finally:
        subprocess.run(["umount", "-l", data], capture_output=True)


def player_part(shared, mine, profile):
    """As the unprivileged player: folders others may write to, HOME unset, an unreadable file."""
    from harness import check, failures, finish
    s = Session()
    s.program = os.path.join(mine, "lexiquester")
    try:
        link = os.path.join(shared, "Settings.ini")
        before = digest(profile), digest(link), tree(shared)
        g = s.game(shared)
        check(s.answer_one(g), "1777 (as a player): a question answered")
        check(s.quit(g) == 0, "1777 (as a player): the game closes")
        check((digest(profile), digest(link), tree(shared)) == before,
              "1777 (as a player): the profile, the link and the folder are untouched")
        check(points_in(read(s.config_settings())) == 4, "1777 (as a player): the settings are in $XDG_CONFIG_HOME")

        # HOME unset: the home of the password database ("nobody"'s is /nonexistent), not "/".
        env = {key: value for key, value in s.desktop.env.items() if key not in ("HOME", "XDG_CONFIG_HOME",
                                                                                "XDG_DATA_HOME")}
        home = os.path.expanduser("~nobody")
        answer = s.boxes("Не удается создать папку", "Cannot open file")
        g = s.game(shared, env=env, before_window=answer)
        check(answer.seen[0] == f"Не удается создать папку «{home}/.local/share/lexiquester». Нет прав доступа."
              or answer.seen[0] == f"Не удается создать папку «{home}/.local/share/lexiquester». "
                                   "Такого файла или папки нет.",
              f"HOME unset: the player's folders are under the password database's home ({answer.seen[0]!r})")
        import pyatspi

        from desk import find
        from harness import wait_for
        g.type("!выход")
        box = wait_for(lambda: find(g.app, pyatspi.ROLE_LABEL, lambda name: name.startswith("Unable to write to")), 20)
        check(box is not None and box.name == f"Unable to write to {home}/.config/lexiquester/Settings.ini",
              f"HOME unset: the save goes there too ({box and box.name!r})")
        button = find(box.parent, pyatspi.ROLE_PUSH_BUTTON) if box is not None else None
        if button is not None:
            button.queryAction().doAction(0)
        check(g.process.wait(20) == 0, "HOME unset: the game ends")

        # A Settings.ini the player may not read (root's, 0600) in the player's own folder.
        path = os.path.join(mine, "Settings.ini")
        answer = s.boxes(path + " не удается прочитать.")
        g = s.game(mine, before_window=answer)
        check(answer.seen[0] == f"{path} не удается прочитать. Нет прав доступа. Игра начинает с настроек по "
                                "умолчанию; при закрытии этот файл будет сохранен под именем Settings.ini.unreadable, "
                                "а вместо него записан новый.", f"an unreadable Settings.ini: the player is told ({answer.seen[0]!r})")
        check(s.answer_one(g), "an unreadable Settings.ini: a question answered")
        check(s.quit(g) == 0, "an unreadable Settings.ini: the game closes")
        check(points_in(read(path)) == 4, "an unreadable Settings.ini: the new one holds this game's points")
    finally:
        s.close(bool(failures))
    finish("player files test (player)")


def main(program):
    from harness import check, failures, finish
    s = Session()
    s.program = program
    failed = True
    try:
        links_of_the_player(s, check)
        planted_links(s, check)
        two_copies(s, check)
        oversized(s, check)
        full_disk(s, check)
        failed = bool(failures)
    finally:
        s.close(failed)

    if os.geteuid() != 0 or not shutil.which("setpriv"):
        print("skip the unprivileged player's part: it needs root and setpriv")
        finish("player files test")
    # The unprivileged player's folders, made by root: a 1777 folder with a link another user
    # planted to the player's profile, and a program folder of the player's with root's
    # unreadable Settings.ini in it.
    work = tempfile.mkdtemp(prefix="lexiquester-players-")
    try:
        os.chmod(work, 0o755)
        victim = os.path.join(work, "victim")
        os.makedirs(victim)
        profile = os.path.join(victim, ".profile")
        with open(profile, "w") as f:
            f.write("export PATH=$HOME/bin:$PATH\n")
        os.chown(victim, NOBODY, NOBODY)
        os.chown(profile, NOBODY, NOBODY)
        folders = {}
        for name, mode, owner in (("shared", 0o1777, 0), ("mine", 0o755, NOBODY)):
            folder = os.path.join(work, name)
            os.makedirs(os.path.join(folder, "dic"))
            shutil.copy2(program, folder)
            with open(os.path.join(folder, "dic", "dict"), "w", encoding="utf-8") as f:
                f.write(WORD + "\n")
            for path in (folder, os.path.join(folder, "dic")):
                os.chown(path, owner, owner)
            os.chmod(folder, mode)
            folders[name] = folder
        check(as_user(ATTACKER, ["ln", "-s", profile, os.path.join(folders["shared"], "Settings.ini")]).returncode
              == 0, "another user plants Settings.ini in the 1777 folder")
        unreadable = os.path.join(folders["mine"], "Settings.ini")
        with open(unreadable, "w") as f:
            f.write("[settings]\noch=500\n")
        os.chmod(unreadable, 0o600)
        here = os.path.dirname(os.path.abspath(__file__))
        env = {key: value for key, value in os.environ.items() if not key.startswith(("XDG_", "DBUS_"))}
        env.update(PYTHONPATH=here, PYTHONDONTWRITEBYTECODE="1", HOME="/nonexistent")
        player = subprocess.run(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "--",
                                 "/usr/bin/python3", os.path.abspath(__file__), "--player", folders["shared"],
                                 folders["mine"], profile], env=env, cwd="/", timeout=250)
        check(player.returncode == 0, "the unprivileged player's part passes")
        kept = unreadable + ".unreadable"
        check(os.path.isfile(kept) and read(kept) == "[settings]\noch=500\n" and os.stat(kept).st_uid == 0,
              "the unreadable Settings.ini is kept aside as it was")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    finish("player files test")


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "--player":
        player_part(*sys.argv[2:])
    elif len(sys.argv) == 2:
        for tool in ("Xvfb", "xdotool", "setxkbmap", "dbus-daemon"):
            if not shutil.which(tool):
                skip(f"{tool} is missing (make deps installs it)")
        try:
            import pyatspi  # noqa: F401
        except ImportError:
            skip("Debian's python3-pyatspi is missing (make deps installs it)")
        main(os.path.abspath(sys.argv[1]))
    else:
        print(__doc__)
        sys.exit(2)
