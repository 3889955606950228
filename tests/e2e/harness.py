"""What the end-to-end tests share: checks that are counted, waiting, a private X display
and a private session bus, and the caption that names the game's window."""

import os
import shutil
import re
import subprocess
import sys
import time

failures = []

# The caption of the game's window: exactly LEXIQUESTER_TITLE where the build names it
# ("Lexiquester v." and the project's version), else that prefix and any dotted version number.
TITLE = os.environ.get("LEXIQUESTER_TITLE", "")
_ANY_VERSION = r"Lexiquester v\.[0-9]+(\.[0-9]+)*"


def is_title(name):
    """Whether name is the game window's caption."""
    if TITLE:
        return name == TITLE
    return bool(name) and re.fullmatch(_ANY_VERSION, name) is not None


def title_regex():
    """The caption as a POSIX extended regular expression, for `xdotool search --name`."""
    if TITLE:
        return "^" + re.sub(r"([][\\.^$*+?(){}|])", r"\\\1", TITLE) + "$"
    return "^" + _ANY_VERSION + "$"


def skip(message):
    """Skips the test (exit 77, which CTest counts as skipped) with a message: under plain
    `make test` on a machine without the end-to-end tools. Where the run requires them
    (LEXIQUESTER_E2E_REQUIRED, which .ci/run sets), the same is a failure."""
    if os.environ.get("LEXIQUESTER_E2E_REQUIRED"):
        print(f"FAIL {message} (required by this run)", flush=True)
        sys.exit(1)
    print(message, flush=True)
    sys.exit(77)


def require(name, tools, accessibility=False):
    """Skips the test with a message when a tool it needs, or Debian's python3-pyatspi, is
    missing."""
    for tool in tools:
        if not shutil.which(tool):
            skip(f"{name}: skipped: {tool} is missing (make deps installs it)")
    if accessibility:
        try:
            import pyatspi  # noqa: F401
        except ImportError:
            skip(f"{name}: skipped: Debian's python3-pyatspi is missing (make deps installs it)")


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def is_utf8(data):
    """Whether the bytes are valid UTF-8 throughout."""
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def wait_for(predicate, timeout=10.0, step=0.05):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def private_folder(path):
    """Makes a folder that only its owner may enter, as a runtime folder must be."""
    os.makedirs(path, mode=0o700, exist_ok=True)
    os.chmod(path, 0o700)
    return path


def start_display(processes, size="1280x800x24"):
    """Starts Xvfb on a free display and returns its name, such as ":1"."""
    read_fd, write_fd = os.pipe()
    processes.append(subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-noreset", "-nolisten", "tcp"],
        pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    os.close(write_fd)
    display = _read_line(read_fd)
    if not display:
        print("e2e: Xvfb did not start")
        sys.exit(1)
    return ":" + display


def _read_line(read_fd):
    line = b""
    while not line.endswith(b"\n"):
        chunk = os.read(read_fd, 256)
        if not chunk:
            break
        line += chunk
    os.close(read_fd)
    return line.decode().strip()


def start_session_bus(processes, env, log):
    """Starts a session bus of this test's own and returns its address.

    The bus starts the accessibility bus on demand with the bus's own environment, and that
    bus puts its socket under XDG_RUNTIME_DIR, or ~/.cache/at-spi/bus where there is none.
    That last path is shared by every test run under the same HOME: each new one replaces
    the socket, and a program started afterwards lands on another run's bus, or on none.
    So env must carry the test's private HOME and XDG_RUNTIME_DIR (and its own DISPLAY)."""
    read_fd, write_fd = os.pipe()
    processes.append(subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--nosyslog", f"--print-address={write_fd}",
         "--address=unix:tmpdir=" + env["XDG_RUNTIME_DIR"]],
        pass_fds=(write_fd,), env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log))
    os.close(write_fd)
    address = _read_line(read_fd)
    if not address:
        print("e2e: the session bus did not start")
        sys.exit(1)
    return address


def find_node(node, predicate):
    """The first accessible at or below node for which predicate holds."""
    try:
        if predicate(node):
            return node
        for child in node:
            if child is not None:
                found = find_node(child, predicate)
                if found is not None:
                    return found
    except Exception:
        pass
    return None


def stop_all(processes):
    for process in reversed(processes):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()


def show_log(path, lines=30):
    """Prints the end of a log that a failed run leaves behind."""
    try:
        with open(path, encoding="utf-8", errors="replace") as log:
            tail = log.read().splitlines()[-lines:]
    except OSError:
        return
    print(f"--- {os.path.basename(path)} (last {len(tail)} lines)")
    for line in tail:
        print("    " + line)


def finish(name):
    print(f"{name}: {len(failures)} failed" if failures else f"{name}: all checks passed")
    sys.exit(1 if failures else 0)
