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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_session import (end_program, find_node, is_main_window, press, program_environment,  # noqa: E402
                           pump, start_xvfb, stop_xvfb, wait_window)

PROGRAM = sys.argv[1]
ARGUMENTS = sys.argv[2:]
DEADLINE_S = 45  # a sanitizer build starts slowly
SCREENS = os.environ.get("TERVANA_XVFB_SCREENS", "1280x800x24").split()


def main_window(program, until):
    return wait_window(is_main_window, until, program)


def answer(name, main, until):
    def has_button(window):
        return window != main and find_node(window, "push button", name) is not None

    window = wait_window(has_button, until, poll_s=0.1)
    if window is None:
        return False
    press(find_node(window, "push button", name))
    return True


def wait_end(program, limit_s):
    try:
        code = program.wait(limit_s)
    except subprocess.TimeoutExpired:
        return "running"
    return f"killed {-code}" if code < 0 else f"exit {code}"


def ended(code):
    return f"killed by signal {-code}" if code < 0 else f"exit {code}"


def display_failed(xvfb, log_text):
    """Whether the program's display server was what failed: Xvfb is gone,
    or the program said it could not reach the display."""
    return xvfb.poll() is not None or "could not connect to display" in log_text


def reply(text):
    # Marked, as the accessibility library prints lines of its own.
    print("> " + text, flush=True)


def main():
    xvfb, display = start_xvfb(SCREENS)
    env = program_environment(display)
    log = tempfile.TemporaryFile(mode="w+")
    program = subprocess.Popen([PROGRAM] + ARGUMENTS, env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        main = main_window(program, time.time() + DEADLINE_S)
        if main is None and program.poll() is not None:
            # The program ended at once. When its display server was not there
            # for it (seen when several tests start theirs at the same moment),
            # one more start on a fresh one (Qt aborts when its display is
            # missing); anything else, a crash above all, is the program's own
            # fault and fails with its log.
            log.seek(0)
            first = log.read()
            code = program.returncode
            if not display_failed(xvfb, first) or (code < 0 and code != -signal.SIGABRT):
                print(f"tervofcs ended at once ({ended(code)}); it printed:\n"
                      + first[-6000:], file=sys.stderr)
                return 2
            print("tervofcs found no display server; starting it again on a fresh one. "
                  "It printed:\n" + first[-2000:], file=sys.stderr)
            stop_xvfb(xvfb)
            xvfb, display = start_xvfb(SCREENS)
            env["DISPLAY"] = display
            log = tempfile.TemporaryFile(mode="w+")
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
        end_program(program)
        log.seek(0)
        sys.stderr.write(log.read()[-4000:])
        stop_xvfb(xvfb)


if __name__ == "__main__":
    sys.exit(main())
