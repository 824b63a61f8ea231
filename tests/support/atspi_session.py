"""A display and an accessibility bus view of tervofcs, shared by the scripts
that drive the program as a user would (through its accessible names).

The caller runs inside a private session bus (dbus-run-session); start_xvfb()
gives it a display server of its own, program_environment() the environment
that puts the program's accessibility bridge on that bus.
"""
import os
import signal
import subprocess
import time

import pyatspi
from gi.repository import GLib

APPLICATION = "tervofcs"


def start_xvfb(screens=("1280x800x24",)):
    """Starts Xvfb with the given screens on the first free display.

    Returns the process and the display name (":N"). Each screen after the
    first is a secondary monitor to the program.
    """
    read_fd, write_fd = os.pipe()
    arguments = []
    for number, screen in enumerate(screens):
        arguments += ["-screen", str(number), screen]
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd)] + arguments + ["-nolisten", "tcp"],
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


def stop_xvfb(xvfb):
    xvfb.terminate()
    xvfb.wait(10)


def program_environment(display, **extra):
    """The caller's environment with the program on the display, its
    accessibility bridge on, and SDL's sound and video kept off any device."""
    env = dict(os.environ)
    env.update({
        "DISPLAY": display,
        "QT_QPA_PLATFORM": "xcb",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_ACCESSIBILITY": "1",
        "SDL_AUDIODRIVER": "dummy",
        "SDL_VIDEODRIVER": "dummy",
    })
    env.update(extra)
    # The X keyboard library strndup()s names that are not NUL-terminated,
    # which is legal; a sanitizer build's strict string checks would abort
    # the program on it before its window is up.
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"].replace("strict_string_checks=1", "strict_string_checks=0") \
            + ":strict_string_checks=0"
    return env


def end_program(program, signal_number=signal.SIGTERM, limit_s=10):
    """Asks the program to end, and kills it when it does not in time."""
    if program.poll() is not None:
        return
    program.send_signal(signal_number)
    try:
        program.wait(limit_s)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait(limit_s)


def pump(seconds=0.0):
    """Handles what the accessibility bus delivered, for at least seconds."""
    context = GLib.MainContext.default()
    until = time.time() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.time() >= until:
            return
        time.sleep(0.01)


def program_windows(application=APPLICATION):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != application:
            continue
        for j in range(app.childCount):
            window = app.getChildAtIndex(j)
            if window is not None:
                yield window


def registered_applications():
    """The applications on the bus, for a message when the program's are not."""
    desktop = pyatspi.Registry.getDesktop(0)
    names = []
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        names.append("none" if app is None else f"{app.name} ({app.childCount} windows)")
    return ", ".join(names) or "none"


def wait_window(test, until, program=None, poll_s=0.2):
    """The first of the program's windows that passes test, by the time until;
    None when none does, or when the program ended first."""
    while time.time() < until and (program is None or program.poll() is None):
        for window in program_windows():
            if test(window):
                return window
        pump(poll_s)
    return None


def is_main_window(window):
    # The main window is the one with the many controls.
    return window.childCount > 10


def find_node(node, role, name, with_key_suffix=False, depth=0):
    """The first node below node of the role and name. with_key_suffix also
    takes a name followed by a shortcut in brackets ("Start Match (F5)")."""
    if node is None or depth > 12:
        return None
    if node.getRoleName() == role and (
            node.name == name or (with_key_suffix and node.name.startswith(name + " ("))):
        return node
    for i in range(node.childCount):
        found = find_node(node.getChildAtIndex(i), role, name, with_key_suffix, depth + 1)
        if found is not None:
            return found
    return None


def press(node):
    """Presses a button as a screen reader user would, through its action."""
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            return action.doAction(i)
    return action.doAction(0)
