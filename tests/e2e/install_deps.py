"""scripts/install-deps against a stand-in apt-get, apt-cache, dpkg-query and sudo on PATH: which
packages each set asks for, that a package with pending triggers counts as installed, which sound
server the tests get beside PipeWire, and that a removal in apt's simulation stops the script before
it installs; the names chosen by what a release offers (Debian 12, 13 and unstable, each a stand-in
apt); and that on each of them the build set meets the Debian package's Build-Depends, whose first
alternatives are the names of Debian 13 on, and holds every pkg-config module CMake needs.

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
# dpkg-query -W -f='${Status}' NAME: the status the test gave NAME, else the one of "*" (by default
# "install ok installed");
# -f='${Version}': the version the test gave an installed NAME.
for name; do :; done
line=$(grep "^$name " "$STAND_IN/status" 2>/dev/null | head -n 1)
[ -n "$line" ] || { name="*"; line=$(grep '^\* ' "$STAND_IN/status" 2>/dev/null | head -n 1); }
status=${line#"$name "}
[ -n "$line" ] || status="install ok installed"
[ "$status" = "unknown" ] && exit 1
case "$*" in
    *Version*) grep "^$name " "$STAND_IN/versions" 2>/dev/null | cut -d' ' -f2 | tr -d '\n' ;;
    *) printf '%s' "$status" ;;
esac
"""
APT_GET = """#!/bin/sh
# Records each call; a simulation (-s) prints what the test put in "simulation"; an update makes
# the lists of "offered" known to apt-cache.
echo "$*" >> "$STAND_IN/apt.log"
case " $* " in *" -s "*) cat "$STAND_IN/simulation" 2>/dev/null ;; esac
case " $* " in *" update "*) cp "$STAND_IN/offered" "$STAND_IN/lists" ;; esac
exit 0
"""
APT_CACHE = """#!/bin/sh
# apt-cache policy NAME: the candidate the release's lists offer (after an update when the test
# said the lists were not read yet), or none.
for name; do :; done
version=$(grep "^$name " "$STAND_IN/lists" 2>/dev/null | cut -d' ' -f2)
printf '%s:\n  Installed: (none)\n  Candidate: %s\n' "$name" "${version:-(none)}"
"""

# What each release offers of the names that differ (apt-cache policy's candidates).
RELEASES = {
    "Debian 12": {"clang": "1:14.0-55.7~deb12u1", "libclang-rt-14-dev": "1:14.0.6-12",
                  "libglib2.0-dev": "2.74.6-2+deb12u5"},
    "Debian 13": {"clang": "1:19.0-63", "libclang-rt-19-dev": "1:19.1.7-3+b1", "libclang-rt-dev": "1:19.0-63",
                  "libgio-2.0-dev": "2.84.4-3~deb13u5", "libglib2.0-dev": "2.84.4-3~deb13u5"},
    "unstable": {"clang": "1:21.0-65", "libclang-rt-21-dev": "1:21.1.8-1", "libgio-2.0-dev": "2.86.3-1",
                 "libglib2.0-dev": "2.86.3-1"},
}
SUDO = """#!/bin/sh
echo "sudo $*" >> "$STAND_IN/apt.log"
exec "$@"
"""


def run(sets, statuses=None, simulation="", offered=None, versions=None, lists_read=True):
    """Runs the script with the stand-ins, apt offering the names of Debian 13 unless told otherwise;
    returns (exit status, output, apt-get calls)."""
    folder = tempfile.mkdtemp(prefix="lexiquester-deps-")
    try:
        bin_dir = os.path.join(folder, "bin")
        os.makedirs(bin_dir)
        for name, text in (("dpkg-query", DPKG_QUERY), ("apt-get", APT_GET), ("apt-cache", APT_CACHE),
                           ("sudo", SUDO)):
            with open(os.path.join(bin_dir, name), "w") as f:
                f.write(text)
            os.chmod(os.path.join(bin_dir, name), 0o755)
        with open(os.path.join(folder, "status"), "w") as f:
            f.writelines(f"{name} {status}\n" for name, status in (statuses or {}).items())
        with open(os.path.join(folder, "simulation"), "w") as f:
            f.write(simulation)
        offers = "".join(f"{name} {version}\n" for name, version in
                         (RELEASES["Debian 13"] if offered is None else offered).items())
        for name in ("offered", "lists") if lists_read else ("offered",):
            with open(os.path.join(folder, name), "w") as f:
                f.write(offers)
        with open(os.path.join(folder, "versions"), "w") as f:
            f.writelines(f"{name} {version}\n" for name, version in (versions or {}).items())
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
every = {name: MISSING for name in ("qt6-base-dev", "libpulse-dev", "xvfb", "xdotool", "pulseaudio-utils",
                                    "xsettingsd", "gsettings-desktop-schemas", "debhelper", "lintian", "dpkg-dev",
                                    "pulseaudio", "pipewire", "wireplumber", "pipewire-pulse")}
for sets, wanted, unwanted in (
        (["build"], {"qt6-base-dev", "libpulse-dev"},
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

# The names that differ, chosen by what the release offers: GIO's headers, and the runtime of the
# clang that apt would install (or of the one installed), never a fixed version.
all_missing = {"*": MISSING}
for release, gio, runtime in (("Debian 12", "libglib2.0-dev", "libclang-rt-14-dev"),
                              ("Debian 13", "libgio-2.0-dev", "libclang-rt-19-dev"),
                              ("unstable", "libgio-2.0-dev", "libclang-rt-21-dev")):
    status, out, calls = run(["build", "test"], all_missing, offered=RELEASES[release])
    got = installed_by(calls) or set()
    runtimes = {name for name in got if name.startswith("libclang-rt")}
    glib = got & {"libgio-2.0-dev", "libglib2.0-dev"}
    check(status == 0 and runtimes == {runtime} and glib == {gio},
          f"on {release} the tests get {runtime} and the build {gio}: {sorted(runtimes | glib)} {out}")
status, out, calls = run(["test"], dict(all_missing, clang="install ok installed"),
                         versions={"clang": "1:16.0-57"})
got = installed_by(calls) or set()
check({name for name in got if name.startswith("libclang-rt")} == {"libclang-rt-16-dev"},
      f"the runtime is the installed clang's, not the one apt offers: {sorted(got)}")
status, out, calls = run(["test"], all_missing, lists_read=False)
got = installed_by(calls) or set()
check(status == 0 and "libclang-rt-19-dev" in got and simulated(calls) == got,
      f"apt's lists not read yet: the runtime is chosen after the update: {sorted(got)} {out}")

# The build set meets what building the package needs on every release: each of debian/control's
# Build-Depends (pkg-config and pkgconf are one) by one of its alternatives; where names differ, the
# first alternative is the name of Debian 13 and unstable, the only one their build daemons take.
source = os.path.dirname(os.path.dirname(os.path.abspath(SCRIPT)))
with open(os.path.join(source, "debian/control"), encoding="utf-8") as f:
    control = f.read()
build_depends = re.search(r"^Build-Depends:(.*?)^\S", control, re.S | re.M).group(1)
clauses = [[alternative.strip().split()[0] for alternative in clause.split("|")]
           for clause in build_depends.split(",") if clause.strip()]
clauses = [[("pkg-config" if name == "pkgconf" else name) for name in clause] for clause in clauses
           if clause[0] != "debhelper-compat"]
# What only the tests at build time need (<!nocheck>) comes with the build and test sets.
for_tests = {clause.strip().split()[0] for clause in build_depends.split(",") if "<!nocheck>" in clause}
for release in RELEASES:
    status, out, calls = run(["build"], all_missing, offered=RELEASES[release])
    build_set = installed_by(calls) or set()
    status, out, calls = run(["build", "test"], all_missing, offered=RELEASES[release])
    test_set = installed_by(calls) or set()
    unmet = [" | ".join(clause) for clause in clauses
             if not set(clause) & (test_set if clause[0] in for_tests else build_set)]
    check(not unmet, f"on {release} the build set meets the package's Build-Depends: unmet {unmet}")
    if release != "Debian 12":
        firsts = [clause[0] for clause in clauses if clause[0] not in (test_set if clause[0] in for_tests else build_set)]
        check(not firsts, f"on {release} the build set holds each first alternative: missing {firsts}")

# On this machine: every pkg-config module CMake asks for comes from a package that the build set
# chooses here (apt-cache answering as on this machine) and that Build-Depends names.
with open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8") as f:
    modules = re.findall(r"pkg_check_modules\(\w+ REQUIRED IMPORTED_TARGET (\S+)\)", f.read())
if shutil.which("dpkg") and shutil.which("apt-cache") and modules:
    here = subprocess.run(["apt-cache", "policy", "libgio-2.0-dev", "clang"], capture_output=True, text=True).stdout
    offered_here = {}
    for block in re.split(r"^(?=\S)", here, flags=re.M):
        match = re.match(r"(\S+):\n(?:.*\n)*?\s*Candidate: (\S+)", block)
        if match and match.group(2) != "(none)":
            offered_here[match.group(1)] = match.group(2)
    status, out, calls = run(["build"], all_missing, offered=offered_here)
    build_set = installed_by(calls) or set()
    named = {name for clause in clauses for name in clause}
    for module in modules:
        found = subprocess.run(["dpkg", "-S", f"*/pkgconfig/{module}.pc"], capture_output=True, text=True)
        owners = {line.split(":")[0] for line in found.stdout.splitlines()}
        check(bool(owners & build_set) and bool(owners & named),
              f"pkg-config's {module} comes from {' '.join(sorted(owners)) or '?'}, in the build set and "
              "in Build-Depends")

status, out, calls = run(["everything"])
check(status == 2 and calls == [], "an unknown set is refused: " + out.strip())

finish("install-deps")
