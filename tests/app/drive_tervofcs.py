"""Drives tervofcs through its accessibility names, as a referee would click.

Run inside a private session bus (dbus-run-session) with the program and its
arguments; the environment (HOME and the like) is the caller's. Starts its own
Xvfb and the program with the accessibility bridge on, prints "ready" once the
main window is on the bus, then follows commands read one per line from
standard input, answering each with one line (all answers start with "> "):

  press NAME     presses the main window's push button NAME: "pressed" or "missing"
  answer NAME    presses NAME in a message box or dialog that shows within 2 s:
                 "answered" or "none"
  signal NAME    sends the program SIGNAME and waits up to 30 s for it to end:
                 "exit CODE", "killed SIGNAL" or "running"
  pid            the program's process id: "pid N"

A press or an answer whose accessibility calls fail answers "error" (the reason
on standard error); the program goes on.

TERVANA_XVFB_SCREENS chooses Xvfb's screens, blank separated (default
"1280x800x24"); the program sees each further screen as a secondary monitor.

At the end of the input the program is ended. Exits 2 when the main window
does not turn up in time.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

PROGRAM = sys.argv[1]
ARGUMENTS = sys.argv[2:]
DEADLINE_S = 45  # a sanitizer build starts slowly


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def start_xvfb():
    read_fd, write_fd = os.pipe()
    screens = os.environ.get("TERVANA_XVFB_SCREENS", "1280x800x24").split()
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


def program_windows():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != "tervofcs":
            continue
        for j in range(app.childCount):
            window = app.getChildAtIndex(j)
            if window is not None:
                yield window


def find_node(node, role, name, depth=0):
    if node is None or depth > 12:
        return None
    if node.getRoleName() == role and node.name == name:
        return node
    for i in range(node.childCount):
        found = find_node(node.getChildAtIndex(i), role, name, depth + 1)
        if found is not None:
            return found
    return None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            return action.doAction(i)
    return action.doAction(0)


def main_window(program, until):
    while time.time() < until and program.poll() is None:
        for window in program_windows():
            if window.childCount > 10:
                return window
        for _ in range(20):
            pump()
            time.sleep(0.01)
    return None


def answer(name, main, until):
    while time.time() < until:
        for window in program_windows():
            if window == main:
                continue
            button = find_node(window, "push button", name)
            if button is not None:
                press(button)
                return True
        for _ in range(10):
            pump()
            time.sleep(0.01)
    return False


def wait_end(program, limit_s):
    try:
        code = program.wait(limit_s)
    except subprocess.TimeoutExpired:
        return "running"
    return f"killed {-code}" if code < 0 else f"exit {code}"


def reply(text):
    # Marked, as the accessibility library prints lines of its own.
    print("> " + text, flush=True)


def main():
    xvfb, display = start_xvfb()
    env = dict(os.environ)
    env.update({
        "DISPLAY": display,
        "QT_QPA_PLATFORM": "xcb",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_ACCESSIBILITY": "1",
        "SDL_AUDIODRIVER": "dummy",
        "SDL_VIDEODRIVER": "dummy",
    })
    log = tempfile.TemporaryFile(mode="w+")
    program = subprocess.Popen([PROGRAM] + ARGUMENTS, env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        main = main_window(program, time.time() + DEADLINE_S)
        if main is None and program.poll() is not None:
            # The program ended at once: the display server it was given was
            # not there for it (seen when several tests start theirs at the
            # same moment). One more start on a fresh one.
            xvfb.terminate()
            xvfb.wait(10)
            xvfb, display = start_xvfb()
            env["DISPLAY"] = display
            log.seek(0)
            log.truncate()
            program = subprocess.Popen([PROGRAM] + ARGUMENTS, env=env, stdout=log, stderr=subprocess.STDOUT)
            main = main_window(program, time.time() + DEADLINE_S)
        if main is None:
            log.seek(0)
            print(f"no main window within {DEADLINE_S} s; tervofcs printed:\n" + log.read()[-6000:],
                  file=sys.stderr)
            return 2
        reply("ready")
        for line in sys.stdin:
            command, _, argument = line.strip().partition(" ")
            try:
                pump()
                if command == "press":
                    button = find_node(main, "push button", argument)
                    if button is None:
                        reply("missing")
                    else:
                        press(button)
                        reply("pressed")
                    continue
                if command == "answer":
                    reply("answered" if answer(argument, main, time.time() + 2) else "none")
                    continue
            except Exception as error:
                # A call on the accessibility bus that timed out on a loaded
                # machine, or a node gone while it was walked: one command
                # fails, the program and the run go on.
                print(f"{command} {argument}: {error}", file=sys.stderr, flush=True)
                reply("error")
                continue
            if command == "pid":
                reply(f"pid {program.pid}")
            elif command == "signal":
                program.send_signal(getattr(signal, "SIG" + argument))
                reply(wait_end(program, 30))
            else:
                reply("unknown")
        return 0
    finally:
        if program.poll() is None:
            program.send_signal(signal.SIGTERM)
            try:
                program.wait(10)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait(10)
        log.seek(0)
        sys.stderr.write(log.read()[-4000:])
        xvfb.terminate()
        xvfb.wait(10)


if __name__ == "__main__":
    sys.exit(main())
