"""Two matches in a row on the demo field of scripts/run, played as a referee
plays them: the controller dialog answered, Start Match, Continue after the
pause, Load On Deck, and the next match. Runs in a private network namespace
of its own (loopback only), with the demo's periods cut to a few seconds.

Between the matches the robots' teams start their autonomous programs again,
so the second match starts, like the first, with every robot running it: the
match log's "Initial Program" of all eight rows is the autonomous program.

    demo_matches_test.py SOURCE_DIR BUILD_DIR

Exit 77 (skipped) without root, unshare, ip, Xvfb, dbus-run-session or the
AT-SPI bindings; under CI=true that fails instead (tests/support/skip_policy.py).
"""
import csv
import http.client
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

PYTHON = "/usr/bin/python3"  # Debian's: the AT-SPI bindings are installed for it only
MONITOR = ("127.0.0.10", 8088)
AUTONOMOUS_S, TELEOP_S = 4, 6
MATCHES = {1: ["1001", "1002", "1003", "1004"], 2: ["1003", "1001", "1004", "1002"]}


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from skip_policy import missing_tool, skip  # noqa: E402


def missing_tools():
    return missing_tool(("unshare", "ip", "Xvfb", "dbus-run-session"), PYTHON)


def field_state():
    try:
        connection = http.client.HTTPConnection(*MONITOR, timeout=2)
        connection.request("GET", "/api/state")
        return json.loads(connection.getresponse().read())
    except (OSError, ValueError):
        return None


def wait_for(what, done, limit_s):
    deadline = time.time() + limit_s
    while time.time() < deadline:
        state = field_state()
        if state is not None and done(state):
            return state
        time.sleep(0.2)
    sys.exit(f"not within {limit_s} s: {what}; the field: {json.dumps(field_state())}")


def ready_for(teams):
    def ready(state):
        positions = state["positions"]
        return state["phase"] == "idle" and [p["team"] for p in positions] == teams and all(
            p["link"] == "linked" and p["statusLevel"] == "good" and p["program"] == "Auto.rxe"
            for p in positions)
    return ready


class Driver:
    """drive_tervofcs.py, one command a line, one answer each."""

    def __init__(self, arguments, env, log):
        self.process = subprocess.Popen(arguments, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=log, text=True)
        self.answers = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            if line.startswith("> "):
                self.answers.put(line[2:].strip())
        self.answers.put(None)

    def answer(self, limit_s=60):
        try:
            return self.answers.get(timeout=limit_s)
        except queue.Empty:
            return None

    def command(self, text, limit_s=40):
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()
        return self.answer(limit_s)

    def end(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)


def play(driver, number):
    teams = MATCHES[number]
    wait_for(f"match {number}: the robots of {teams} linked, good and running their autonomous programs",
             ready_for(teams), 40)
    if driver.command("press Start Match") != "pressed":
        sys.exit("no Start Match button")
    wait_for(f"match {number}: autonomous", lambda s: s["phase"] == "autonomous", 10)
    wait_for(f"match {number}: the pause after autonomous", lambda s: s["phase"] == "waiting",
             AUTONOMOUS_S + 10)
    if driver.command("press Continue") != "pressed":
        sys.exit("no Continue button in the pause")
    wait_for(f"match {number}: tele-op", lambda s: s["phase"] == "teleop", 10)
    wait_for(f"match {number}: its end", lambda s: s["phase"] == "idle", TELEOP_S + 10)


def match_rows(path):
    try:
        with open(path, newline="", encoding="latin-1") as log:
            return list(csv.DictReader(log))
    except FileNotFoundError:
        return []


def main():
    source_dir, build_dir = sys.argv[1], sys.argv[2]
    if os.geteuid() != 0:
        skip("the demo-matches test needs root (a private network namespace)")
    if not os.environ.get("IN_PRIVATE_NETWORK"):
        if (tool := missing_tools()) is not None:
            skip(f"the demo-matches test needs {tool}")
        os.execvpe("unshare", ["unshare", "--net", "--", PYTHON, os.path.abspath(__file__)] + sys.argv[1:],
                   dict(os.environ, IN_PRIVATE_NETWORK="1"))
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)

    work = tempfile.mkdtemp()
    try:
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_") and k != "DBUS_SESSION_BUS_ADDRESS"}
        env.update(HOME=f"{work}/home", XDG_RUNTIME_DIR=f"{work}/run", TERVANA_SKIP_BUILD="1",
                   TERVANA_BUILD_DIR=build_dir, TERVANA_DEMO_DIR=f"{work}/demo",
                   TERVANA_DEMO_PERIODS=f"{AUTONOMOUS_S},{TELEOP_S}")
        for folder in ("home", "run"):
            os.makedirs(f"{work}/{folder}", mode=0o700)
        with open(f"{work}/driver.log", "w") as log:
            driver = Driver(["dbus-run-session", "--", PYTHON, f"{source_dir}/tests/app/drive_tervofcs.py",
                             f"{source_dir}/scripts/run"], env, log)
            try:
                if driver.answer(90) != "ready":
                    driver.end()
                    log.flush()
                    with open(f"{work}/driver.log") as said:
                        sys.stderr.write(said.read()[-4000:])
                    sys.exit("the demo's main window did not turn up")
                # The controller dialog opens first; with no controllers, OK.
                if driver.command("answer OK") != "answered":
                    sys.exit("the Assign Controllers dialog did not open")
                started = time.time()
                play(driver, 1)
                csv_path = f"{work}/demo/Documents/Tervana FCS/MatchLog/JRVMatch.csv"
                deadline = time.time() + 15
                while len(match_rows(csv_path)) < 4 and time.time() < deadline:
                    time.sleep(0.2)
                if driver.command("press Load On Deck") != "pressed":
                    sys.exit("no Load On Deck button")
                play(driver, 2)
                print(f"two matches played in {time.time() - started:.0f} s")
                deadline = time.time() + 15
                while len(match_rows(csv_path)) < 8 and time.time() < deadline:
                    time.sleep(0.2)
                if driver.command("signal TERM") != "exit 0":
                    sys.exit("tervofcs did not end in order on SIGTERM")
            finally:
                driver.end()

        rows = match_rows(csv_path)
        failures = []
        if len(rows) != 8:
            failures.append(f"{len(rows)} match-log rows, not 8")
        for number, teams in MATCHES.items():
            played = [r for r in rows if r["Match#"] == str(number)]
            if sorted(r["Team #"] for r in played) != sorted(teams):
                failures.append(f"match {number}: rows for {[r['Team #'] for r in played]}")
            for r in played:
                where = f"match {number}, team {r['Team #']}"
                if r["Status"] != "Played":
                    failures.append(f"{where}: status {r['Status']}")
                if r["Initial Program"] != "Auto.rxe":
                    failures.append(f"{where}: started with \"{r['Initial Program']}\" running, not Auto.rxe")
                if r["Teleop Name"] != "Teleop.rxe" or int(r["Joystick Sent"]) <= 0:
                    failures.append(f"{where}: tele-op {r['Teleop Name']}, {r['Joystick Sent']} messages sent")
                if r["Joystick Lost"] != "0":
                    failures.append(f"{where}: {r['Joystick Lost']} messages lost")
        if failures:
            with open(f"{work}/driver.log") as log:
                sys.stderr.write(log.read()[-3000:])
            sys.exit("\n".join(failures))
        print("both matches played and logged; every robot ran its autonomous program in each")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
