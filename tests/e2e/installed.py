"""A short round of the installed game (the Debian package's autopkgtest): /usr/games/lexiquester
started as a player of a fresh home under Xvfb, typed into with xdotool and read through the
accessibility bus. The shipped dictionaries reach the player's own folder, a question of the
default dictionary is answered, the points are said, and "!выход" saves the settings and the new
record in the player's configuration folder.

Usage: installed.py [PROGRAM]     (default /usr/games/lexiquester)"""

import configparser
import os
import sys

from harness import require

require("installed game", ("Xvfb", "xdotool", "setxkbmap", "dbus-daemon"), accessibility=True)

from desk import Desktop, Game  # noqa: E402
from harness import check, failures, finish  # noqa: E402

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else "/usr/games/lexiquester"
BOT = " <Lexiquester> "
SHIPPED = os.path.join(os.path.dirname(os.path.dirname(os.path.realpath(PROGRAM))), "share/lexiquester/dic")

desktop = Desktop()
env = desktop.env
config = os.path.join(env["XDG_CONFIG_HOME"], "lexiquester")
dictionaries = os.path.join(env["XDG_DATA_HOME"], "lexiquester", "dic")
try:
    # Short delays before the questions, so that the round is short.
    os.makedirs(config)
    with open(os.path.join(config, "Settings.ini"), "w", encoding="utf-8") as settings:
        settings.write("[settings]\nottime=1\ndotime=2\n")
    g = Game(desktop, None, command=[PROGRAM])
    shipped = sorted(os.listdir(SHIPPED))
    check(shipped and sorted(os.listdir(dictionaries)) == shipped,
          f"the shipped dictionaries {shipped} are copied into the player's folder")
    start = len(g.lines())
    g.say("!поехали")
    word = g.wait_question(start)
    check(bool(word), f"a question is posted ({word!r})")
    added = g.say(word or "", until=lambda lines: bool(lines) and lines[-1].startswith(BOT + "Общие очки"))
    check(any("от вас получен верный ответ" in line for line in added), "the answer is counted as right")
    check(g.stop() == 0, "\"!выход\" ends the game")
    saved = configparser.ConfigParser(interpolation=None)
    saved.read(os.path.join(config, "Settings.ini"), encoding="utf-8")
    record = saved.get("settings", str(len(word or "")), fallback="199999")
    check(record.isdigit() and int(record) < 199999,
          f"the record for {len(word or '')} letters is saved in the player's folder ({record})")
finally:
    desktop.close(show_logs=bool(failures))

finish("installed game")
