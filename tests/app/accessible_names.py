"""Lists what a screen reader learns of tervofcs's main window and of its
Configuration dialog.

Run inside a private session bus (dbus-run-session) with the program and its
arguments. Starts its own Xvfb, starts the program with the accessibility bridge on, and prints one line per
accessible object: role, name and description, tab-separated. Each window
begins with a "window" line that names it. Exits 2 when the main window does
not turn up in time, 3 when the Configuration dialog does not open. A stand-in
screen saver on the bus records the program's requests as "inhibit" lines.
"""
import os
import subprocess
import sys
import tempfile
import time

from gi.repository import Gio, GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_session import (end_program, find_node, is_main_window, press, program_environment,  # noqa: E402
                           pump, registered_applications, start_xvfb, stop_xvfb, wait_window)

PROGRAM = sys.argv[1]
ARGUMENTS = sys.argv[2:]
DEADLINE_S = 45  # a sanitizer build starts slowly
DIALOG_DEADLINE_S = 15


SCREENSAVER_XML = """
<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit">
      <arg type="s" name="application" direction="in"/>
      <arg type="s" name="reason" direction="in"/>
      <arg type="u" name="cookie" direction="out"/>
    </method>
    <method name="UnInhibit">
      <arg type="u" name="cookie" direction="in"/>
    </method>
  </interface>
</node>
"""


def stand_in_screensaver(calls):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    interface = Gio.DBusNodeInfo.new_for_xml(SCREENSAVER_XML).interfaces[0]

    def on_call(connection, sender, path, iface, method, parameters, invocation):
        if method == "Inhibit":
            calls.append(("inhibit",) + tuple(parameters.unpack()))
            invocation.return_value(GLib.Variant("(u)", (7,)))
        else:
            calls.append(("uninhibit", str(parameters.unpack()[0]), ""))
            invocation.return_value(None)

    bus.register_object("/org/freedesktop/ScreenSaver", interface, on_call, None, None)
    owned = []
    Gio.bus_own_name_on_connection(bus, "org.freedesktop.ScreenSaver", Gio.BusNameOwnerFlags.NONE,
                                   lambda *a: owned.append(True), None)
    until = time.time() + 5
    while not owned and time.time() < until:
        pump()
        time.sleep(0.01)
    return bus


def find_dialog(name, program, until):
    return wait_window(lambda w: w.name == name and w.childCount > 0, until, program, poll_s=0.1)


def walk(node, depth=0):
    if node is None or depth > 12:
        return
    role = node.getRoleName()
    name = (node.name or "").replace("\t", " ").replace("\n", "\\n")
    description = (node.description or "").replace("\t", " ").replace("\n", "\\n")
    print(f"{role}\t{name}\t{description}")
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), depth + 1)


def main():
    calls = []
    bus = stand_in_screensaver(calls)
    xvfb, display = start_xvfb()
    home = tempfile.mkdtemp()
    env = program_environment(display, HOME=home, TERVANA_NO_STARTUP_DIALOGS="1")
    for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR"):
        env.pop(key, None)
    # The program's own output is kept: it is the only clue when the window never shows.
    log = tempfile.TemporaryFile(mode="w+")
    program = subprocess.Popen([PROGRAM] + ARGUMENTS, env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        window = wait_window(is_main_window, time.time() + DEADLINE_S, program)
        if window is None:
            if program.poll() is not None:
                print(f"tervofcs ended with {program.returncode} before its window showed", file=sys.stderr)
            else:
                print(f"main window not found on the accessibility bus within {DEADLINE_S} s; applications there: "
                      f"{registered_applications()}", file=sys.stderr)
            log.seek(0)
            print("tervofcs printed:\n" + log.read()[-6000:], file=sys.stderr)
            return 2
        print("window\tmain\t")
        walk(window)
        pump()
        for call in calls:
            print("\t".join(call))

        # The Configuration dialog, opened from its button like a user would.
        button = find_node(window, "push button", "Configuration")
        if button is None:
            print("no Configuration button on the main window", file=sys.stderr)
            return 3
        press(button)
        dialog = find_dialog("Configuration", program, time.time() + DIALOG_DEADLINE_S)
        if dialog is None:
            print(f"the Configuration dialog did not show within {DIALOG_DEADLINE_S} s", file=sys.stderr)
            return 3
        print("window\tConfiguration\t")
        walk(dialog)
        cancel = find_node(dialog, "push button", "Cancel")
        if cancel is not None:
            press(cancel)
        return 0
    finally:
        del bus
        end_program(program)
        stop_xvfb(xvfb)


if __name__ == "__main__":
    sys.exit(main())
