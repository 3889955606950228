"""scripts/install-deps against a stand-in apt-get, dpkg-query and sudo on PATH: which packages each
set asks for, that a package with pending triggers counts as installed, which sound server the tests
get beside PipeWire, and that a removal in apt's simulation stops the script before it installs; and
that the build set holds the Debian package's Build-Depends and every pkg-config module CMake needs.

Usage: install_deps.py SCRIPT"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from harness import check, finish

SCRIPT = sys.argv[1]

DPKG_QUERY = """#!/bin/sh
# dpkg-query -W -f='${Status}' NAME: the status the test gave NAME, "install ok installed" if none.
for name; do :; done
line=$(grep "^$name " "$STAND_IN/status" 2>/dev/null | head -n 1)
status=${line#"$name "}
[ -n "$line" ] || status="install ok installed"
[ "$status" = "unknown" ] && exit 1
printf '%s' "$status"
"""
APT_GET = """#!/bin/sh
# Records each call; a simulation (-s) prints what the test put in "simulation".
echo "$*" >> "$STAND_IN/apt.log"
case " $* " in *" -s "*) cat "$STAND_IN/simulation" 2>/dev/null ;; esac
exit 0
"""
SUDO = """#!/bin/sh
echo "sudo $*" >> "$STAND_IN/apt.log"
exec "$@"
"""


def run(sets, statuses=None, simulation=""):
    """Runs the script with the stand-ins; returns (exit status, output, apt-get calls)."""
    folder = tempfile.mkdtemp(prefix="lexiquester-deps-")
    try:
        bin_dir = os.path.join(folder, "bin")
        os.makedirs(bin_dir)
        for name, text in (("dpkg-query", DPKG_QUERY), ("apt-get", APT_GET), ("sudo", SUDO)):
            with open(os.path.join(bin_dir, name), "w") as f:
                f.write(text)
            os.chmod(os.path.join(bin_dir, name), 0o755)
        with open(os.path.join(folder, "status"), "w") as f:
            f.writelines(f"{name} {status}\n" for name, status in (statuses or {}).items())
        with open(os.path.join(folder, "simulation"), "w") as f:
            f.write(simulation)
        env = {"PATH": bin_dir + ":/usr/bin:/bin", "STAND_IN": folder, "HOME": folder}
        result = subprocess.run(["sh", SCRIPT, *sets], env=env, capture_output=True, text=True)
        log = os.path.join(folder, "apt.log")
        calls = open(log).read().splitlines() if os.path.exists(log) else []
        return result.returncode, result.stdout + result.stderr, [c for c in calls if not c.startswith("sudo ")]
    finally:
        shutil.rmtree(folder)


def installed_by(calls):
    """The packages of the real install call (not the simulation)."""
    for call in calls:
        words = call.split()
        if words[:1] == ["install"] and "-s" not in words:
            return {w for w in words[1:] if not w.startswith("-")}
    return None


def simulated(calls):
    for call in calls:
        words = call.split()
        if words[:1] == ["install"] and "-s" in words:
            return {w for w in words[1:] if not w.startswith("-")}
    return None


MISSING = "unknown"

# Everything installed: no apt, no sudo, whatever the sets.
status, out, calls = run(["build", "test", "package"])
check(status == 0 and calls == [], "with everything installed apt is not called " + out)

# The build set alone (the default), a pending-triggers package counted as installed.
status, out, calls = run([], {"qt6-base-dev": MISSING, "libgl-dev": "install ok triggers-pending",
                              "librsvg2-bin": "install ok triggers-awaited", "xvfb": MISSING, "lintian": MISSING,
                              "cmake": "install ok half-configured"})
check(status == 0 and installed_by(calls) == {"qt6-base-dev", "cmake"},
      "the build set installs what is missing or half-configured, not what waits for its triggers, "
      f"nor test or package tools: {installed_by(calls)} {out}")
check(simulated(calls) == installed_by(calls) and "update -qq" in calls, "apt's simulation comes first, after an update")

# Each set on its own asks for its own packages.
every = {name: MISSING for name in ("qt6-base-dev", "libcanberra-pulse", "xvfb", "xdotool", "pulseaudio-utils",
                                    "xsettingsd", "gsettings-desktop-schemas", "debhelper", "lintian", "dpkg-dev",
                                    "pulseaudio", "pipewire", "wireplumber", "pipewire-pulse")}
for sets, wanted, unwanted in (
        (["build"], {"qt6-base-dev", "libcanberra-pulse"},
         {"xvfb", "debhelper", "pulseaudio", "pipewire", "pulseaudio-utils", "xsettingsd"}),
        (["build", "test"], {"qt6-base-dev", "xvfb", "xdotool", "pulseaudio-utils", "xsettingsd",
                             "gsettings-desktop-schemas", "pulseaudio"}, {"debhelper", "lintian", "pipewire"}),
        (["build", "package"], {"qt6-base-dev", "debhelper", "lintian", "dpkg-dev"}, {"xvfb", "pulseaudio"}),
        (["test"], {"xvfb", "pulseaudio"}, {"qt6-base-dev", "debhelper"})):
    status, out, calls = run(sets, every)
    got = installed_by(calls) or set()
    check(status == 0 and wanted <= got and not unwanted & got,
          f"the sets {' '.join(sets)} install {sorted(wanted)} and none of {sorted(unwanted)}: {sorted(got)}")

# Beside PipeWire's PulseAudio server the tests run PipeWire, never pulseaudio.
beside = dict(every, **{"pipewire-pulse": "install ok installed"})
status, out, calls = run(["build", "test"], beside)
got = installed_by(calls) or set()
check(status == 0 and {"pipewire", "wireplumber", "pulseaudio-utils"} <= got and "pulseaudio" not in got,
      f"with pipewire-pulse installed the tests get PipeWire and pactl, not pulseaudio: {sorted(got)}")

# A removal in apt's simulation: nothing is installed, and the message says what would go.
simulation = ("NOTE: This is only a simulation!\n"
              "Remv pipewire-pulse [0.3.65-3+deb12u1]\n"
              "Remv gnome-core [1:43+1]\n"
              "Inst pulseaudio (16.1+dfsg1-2+b1 Debian:12.11/stable [amd64])\n")
status, out, calls = run(["build", "test"], every, simulation)
check(status != 0 and installed_by(calls) is None, "a simulated removal stops the script before it installs")
check("pipewire-pulse" in out and "gnome-core" in out and "nothing was installed" in out,
      "the message names what apt would remove: " + out.strip())

# The real install refuses removals too, should apt's plan change after the simulation.
status, out, calls = run(["build"], {"qt6-base-dev": MISSING})
check(any(c.startswith("install ") and "--no-remove" in c.split() and "-s" not in c.split() for c in calls),
      "the install itself runs with --no-remove")

# The build set holds what building the package needs (debian/control's Build-Depends; pkg-config and
# pkgconf are one), and every pkg-config module CMake asks for comes from a package in it.
source = os.path.dirname(os.path.dirname(os.path.abspath(SCRIPT)))
with open(SCRIPT, encoding="utf-8") as f:
    build_set = set(re.search(r'^BUILD="([^"]*)"', f.read(), re.M).group(1).split())
with open(os.path.join(source, "debian/control"), encoding="utf-8") as f:
    control = f.read()
build_depends = re.search(r"^Build-Depends:(.*?)^\S", control, re.S | re.M).group(1)
needed = {d.strip().split()[0] for d in build_depends.split(",") if d.strip()} - {"debhelper-compat"}
needed = {"pkg-config" if d == "pkgconf" else d for d in needed}
check(needed <= build_set, "the build set holds the package's Build-Depends: missing "
      + " ".join(sorted(needed - build_set)))
with open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8") as f:
    modules = re.findall(r"pkg_check_modules\(\w+ REQUIRED IMPORTED_TARGET (\S+)\)", f.read())
if shutil.which("dpkg") and modules:
    for module in modules:
        found = subprocess.run(["dpkg", "-S", f"*/pkgconfig/{module}.pc"], capture_output=True, text=True)
        owners = {line.split(":")[0] for line in found.stdout.splitlines()}
        check(bool(owners & build_set) and bool(owners & needed),
              f"pkg-config's {module} comes from {' '.join(sorted(owners)) or '?'}, in the build set and "
              "in Build-Depends")

status, out, calls = run(["everything"])
check(status == 2 and calls == [], "an unknown set is refused: " + out.strip())

finish("install-deps")
