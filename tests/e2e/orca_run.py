"""An Orca of the test's own, beside any other Orca of the user: what its start needs in the run's
folder and environment."""

import os


def prepare_orca(env, work, orca_log, xkbcomp_stand_in=False):
    """Readies env (the run's environment, changed in place) for `orca --debug-file orca_log`.

    Orca's launcher asks `pgrep -u UID -x orca` for other Orcas and refuses to start beside one,
    and --replace would end them all: it is given a pgrep that finds none. speech-dispatcher, which
    Orca starts, reads the run's own configuration with the dummy module alone, never the machine's
    speech modules; without a sound device neither starts, and Orca then speaks to no one, which
    changes nothing here, as what is said is taken from its log. Orca writes that log through
    Python's buffer, so what it said would reach the file only some kilobytes later: it opens the
    log line by line. It speaks Russian, as the players of a Russian game hear it. With
    xkbcomp_stand_in, Orca's call for an X display's keyboard map at its start is answered by a
    stand-in (a Wayland session without XWayland has none to give)."""
    tools = os.path.join(work, "orca-bin")
    os.makedirs(tools)
    stand_ins = {"pgrep": "#!/bin/sh\nexit 1\n"}
    if xkbcomp_stand_in:
        stand_ins["xkbcomp"] = "#!/bin/sh\nexit 0\n"
    for tool, script in stand_ins.items():
        with open(os.path.join(tools, tool), "w") as stand_in:
            stand_in.write(script)
        os.chmod(os.path.join(tools, tool), 0o755)
    env["PATH"] = tools + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    speechd = os.path.join(env["XDG_CONFIG_HOME"], "speech-dispatcher")
    os.makedirs(speechd, exist_ok=True)
    with open(os.path.join(speechd, "speechd.conf"), "w") as conf:
        conf.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\nTimeout 5\n')
    hook = os.path.join(work, "orca-python")
    os.makedirs(hook)
    with open(os.path.join(hook, "sitecustomize.py"), "w", encoding="utf-8") as module:
        module.write("import builtins\n"
                     "_open = builtins.open\n"
                     "def _open_log(file, mode='r', buffering=-1, *args, **kwargs):\n"
                     f"    if file == {orca_log!r} and 'w' in mode:\n"
                     "        buffering = 1\n"
                     "    return _open(file, mode, buffering, *args, **kwargs)\n"
                     "builtins.open = _open_log\n")
    env["PYTHONPATH"] = hook
    env["LANGUAGE"] = "ru"
    return env
