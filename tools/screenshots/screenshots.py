"""Makes the field guide's screenshots from the running demo field.

Run by scripts/screenshots inside a private session bus (dbus-run-session).
Starts its own Xvfb at 1920x1080, starts the demo field (scripts/run, built
already) on it with the accessibility bridge on, and drives the program as a
user would, through its accessible names: the controller dialog as it opens,
the Configuration dialog, the main window during autonomous, the audience
display. Each window is cut out of the screen by its extents and written as
PNG into the folder given as the first argument.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
from atspi_session import find_node, program_environment, pump, start_xvfb, stop_xvfb, wait_window  # noqa: E402
from atspi_session import press as press_node  # noqa: E402

OUT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "docs", "screenshots")
DEADLINE_S = 60


def wait_for(test, what):
    window = wait_window(test, time.time() + DEADLINE_S)
    if window is None:
        raise SystemExit(f"{what} did not show within {DEADLINE_S} s")
    return window


def find_button(window, name):
    return find_node(window, "push button", name, with_key_suffix=True)


def press(window, name):
    node = find_button(window, name)
    if node is None:
        raise SystemExit(f"no button {name!r} in {window.name!r}")
    press_node(node)


def shoot(window, display, name):
    x, y, w, h = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x, y = max(0, x), max(0, y)
    target = os.path.join(OUT, name + ".png")
    subprocess.run(["import", "-display", display, "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                    target], check=True)
    print(f"{target}: {w}x{h}")


def main():
    os.makedirs(OUT, exist_ok=True)
    xvfb, display = start_xvfb(("1920x1080x24",))
    demo = tempfile.mkdtemp(prefix="tervana-shots-")
    env = program_environment(display, TERVANA_SKIP_BUILD="1", TERVANA_DEMO_DIR=demo)
    log = open(os.path.join(demo, "run.out"), "w")
    run = subprocess.Popen([os.path.join(ROOT, "scripts", "run")], env=env, stdout=log, stderr=subprocess.STDOUT,
                           start_new_session=True)
    try:
        assign = wait_for(lambda w: w.name == "Assign Controllers" and w.childCount > 0, "Assign Controllers")
        pump(1.0)
        shoot(assign, display, "assign-controllers")
        press(assign, "OK")

        main_window = wait_for(lambda w: w.childCount > 10 and "tervofcs" in (w.name or "").lower()
                               or find_button(w, "Start Match") is not None, "the main window")
        pump(10.0)  # the four robots link and turn green
        press(main_window, "Configuration")
        configuration = wait_for(lambda w: w.name == "Configuration" and w.childCount > 0, "Configuration")
        pump(1.0)
        shoot(configuration, display, "configuration")
        press(configuration, "Cancel")
        pump(1.0)

        press(main_window, "Start Match")
        pump(4.0)
        shoot(main_window, display, "main-window-match")

        press(main_window, "Timer Display")
        timer = wait_for(lambda w: w is not None and w.name not in ("", main_window.name)
                         and find_button(w, "Start Match") is None
                         and w.getRoleName() in ("frame", "window", "dialog") and w.childCount > 0,
                         "the audience display")
        pump(2.0)
        shoot(timer, display, "audience-display")
        return 0
    finally:
        os.killpg(run.pid, signal.SIGTERM)
        try:
            run.wait(timeout=15)
        except subprocess.TimeoutExpired:
            os.killpg(run.pid, signal.SIGKILL)
        stop_xvfb(xvfb)


if __name__ == "__main__":
    sys.exit(main())
