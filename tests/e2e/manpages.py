"""The manual pages of a build as man shows them: in a login without LANG (the C locale, where the
terminal has no Cyrillic letters) and in a UTF-8 one, each page with no troff warning and with every
command readable, spelt in Latin letters where Cyrillic ones cannot be shown.

Usage: manpages.py PAGE..."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from harness import check, finish, is_utf8

if not shutil.which("man"):
    print("manual pages: skipped: man is missing (make deps-test installs man-db)")
    sys.exit(77)

COMMANDS = {"C": ("!poekhali", "!pauza", "!prodolzhim", "!top", "!vykhod"),
            "C.UTF-8": ("!поехали", "!пауза", "!продолжим", "!топ", "!выход")}

home = tempfile.mkdtemp(prefix="lexiquester-man-")
try:
    for page in sys.argv[1:]:
        with open(page, "rb") as f:
            raw = f.read()
        check(is_utf8(raw) and raw.startswith(b"'\\\" -*- coding: UTF-8 -*-"),
              f"{os.path.basename(page)} is UTF-8 and says so in its first line")
        for locale, commands in COMMANDS.items():
            env = {"PATH": os.environ["PATH"], "LANG": locale, "LC_ALL": locale, "MANWIDTH": "80", "HOME": home,
                   "MAN_DISABLE_SECCOMP": "1"}
            # man passes troff's warnings on to standard error.
            shown = subprocess.run(["man", "--troff-device=" + ("ascii" if locale == "C" else "utf8"), "-l", page],
                                   env=env, capture_output=True, text=True, errors="replace")
            plain = re.sub(r".\x08", "", shown.stdout)  # bold and underline as overstrikes
            check(shown.returncode == 0 and not shown.stderr.strip(),
                  f"{os.path.basename(page)} in the {locale} locale: no warning {shown.stderr.strip()[:400]}")
            check(all(c in plain for c in commands) and "setxkbmap" in plain,
                  f"{os.path.basename(page)} in the {locale} locale shows the commands and the keyboard layout")
            if locale == "C":
                check(all(ord(c) < 128 for c in plain), f"{os.path.basename(page)} in the C locale is plain ASCII")
        # groff's own strictest reading, every warning on, as a packager's check does.
        strict = subprocess.run(f"preconv -e UTF-8 '{page}' | groff -mandoc -Tutf8 -ww -z", shell=True,
                                capture_output=True, text=True)
        check(not strict.stderr.strip(), f"{os.path.basename(page)}: groff -ww finds nothing {strict.stderr[:400]}")
finally:
    shutil.rmtree(home, ignore_errors=True)

finish("manual pages")
