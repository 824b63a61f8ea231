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
from gi.repository import GLib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "docs", "screenshots")
DEADLINE_S = 60


def start_xvfb():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    with os.fdopen(read_fd, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    return xvfb, ":" + number.decode().strip()


def pump(seconds=0.0):
    context = GLib.MainContext.default()
    until = time.time() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.time() >= until:
            return
        time.sleep(0.02)


def windows():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != "tervofcs":
            continue
        for j in range(app.childCount):
            window = app.getChildAtIndex(j)
            if window is not None:
                yield window


def wait_window(test, what):
    until = time.time() + DEADLINE_S
    while time.time() < until:
        for window in windows():
            if test(window):
                return window
        pump(0.2)
    raise SystemExit(f"{what} did not show within {DEADLINE_S} s")


def find_node(node, role, name, depth=0):
    if node is None or depth > 12:
        return None
    if node.getRoleName() == role and (node.name == name or node.name.startswith(name + " (")):
        return node
    for i in range(node.childCount):
        found = find_node(node.getChildAtIndex(i), role, name, depth + 1)
        if found is not None:
            return found
    return None


def press(window, name):
    node = find_node(window, "push button", name)
    if node is None:
        raise SystemExit(f"no button {name!r} in {window.name!r}")
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return
    action.doAction(0)


def shoot(window, display, name):
    x, y, w, h = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x, y = max(0, x), max(0, y)
    target = os.path.join(OUT, name + ".png")
    subprocess.run(["import", "-display", display, "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                    target], check=True)
    print(f"{target}: {w}x{h}")


def main():
    os.makedirs(OUT, exist_ok=True)
    xvfb, display = start_xvfb()
    demo = tempfile.mkdtemp(prefix="tervana-shots-")
    env = dict(os.environ)
    env.update({
        "DISPLAY": display,
        "QT_QPA_PLATFORM": "xcb",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_ACCESSIBILITY": "1",
        "SDL_AUDIODRIVER": "dummy",
        "TERVANA_SKIP_BUILD": "1",
        "TERVANA_DEMO_DIR": demo,
    })
    log = open(os.path.join(demo, "run.out"), "w")
    run = subprocess.Popen([os.path.join(ROOT, "scripts", "run")], env=env, stdout=log, stderr=subprocess.STDOUT,
                           start_new_session=True)
    try:
        assign = wait_window(lambda w: w.name == "Assign Controllers" and w.childCount > 0, "Assign Controllers")
        pump(1.0)
        shoot(assign, display, "assign-controllers")
        press(assign, "OK")

        main_window = wait_window(lambda w: w.childCount > 10 and "tervofcs" in (w.name or "").lower()
                                  or find_node(w, "push button", "Start Match") is not None, "the main window")
        pump(10.0)  # the four robots link and turn green
        press(main_window, "Configuration")
        configuration = wait_window(lambda w: w.name == "Configuration" and w.childCount > 0, "Configuration")
        pump(1.0)
        shoot(configuration, display, "configuration")
        press(configuration, "Cancel")
        pump(1.0)

        press(main_window, "Start Match")
        pump(4.0)
        shoot(main_window, display, "main-window-match")

        press(main_window, "Timer Display")
        timer = wait_window(lambda w: w is not None and w.name not in ("", main_window.name)
                            and find_node(w, "push button", "Start Match") is None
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
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
