"""What the end-to-end tests share: checks that are counted, waiting, and a private X display."""

import os
import subprocess
import sys
import time

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def wait_for(predicate, timeout=10.0, step=0.05):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def start_display(processes, size="1280x800x24"):
    """Starts Xvfb on a free display and returns its name, such as ":1"."""
    read_fd, write_fd = os.pipe()
    processes.append(subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-noreset", "-nolisten", "tcp"],
        pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    os.close(write_fd)
    display = b""
    while not display.endswith(b"\n"):
        chunk = os.read(read_fd, 64)
        if not chunk:
            break
        display += chunk
    os.close(read_fd)
    display = display.decode().strip()
    if not display:
        print("e2e: Xvfb did not start")
        sys.exit(1)
    return ":" + display


def stop_all(processes):
    for process in reversed(processes):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()


def finish(name):
    print(f"{name}: {len(failures)} failed" if failures else f"{name}: all checks passed")
    sys.exit(1 if failures else 0)
