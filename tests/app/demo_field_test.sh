#!/usr/bin/env bash
# The demo field of scripts/run, started as a newcomer would, inside a network
# namespace of its own: loopback, and one end of a veth pair that carries the
# default route, so that anything the demo sent off the machine (a broadcast,
# a connection to a real address) would be counted on it. The four robots
# must be found, taken and linked by their team numbers; the way out
# must have sent nothing there; the field monitor must show them linked;
# a second start must refuse, naming the demo that runs, and leave its files
# alone; SIGTERM ends tervofcs (exit 0) and the robots; everything the demo
# wrote must lie in its folder, none of it in the home folder.
#   demo_field_test.sh SOURCE_DIR BUILD_DIR
# Exit 77 (skipped) when not root or without unshare and ip; under CI=true
# that fails instead, naming what was missing (as tests/support/skip_policy.py).
set -euo pipefail
source_dir="$1"
build_dir="$2"

if [ "$(id -u)" -ne 0 ] || ! command -v unshare > /dev/null || ! command -v ip > /dev/null; then
  why="the demo-field test needs root, unshare and ip (a private network namespace)"
  case "${CI:-}" in
    ""|0|false) echo "skipped: missing: $why"; exit 77 ;;
    *) echo "SKIPPED under CI, where a skip fails the run: missing: $why" >&2; exit 1 ;;
  esac
fi
if [ -z "${IN_PRIVATE_NETWORK:-}" ]; then
  exec env IN_PRIVATE_NETWORK=1 unshare --net -- "$0" "$@"
fi

# In the private namespace from here on.
sysctl -q -w net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1 > /dev/null
ip link set lo up
ip link add outside0 type veth peer name outside1
ip addr add 10.99.0.1/24 dev outside0
ip link set outside1 up
ip link set outside0 up
ip route add default via 10.99.0.254 dev outside0

# Packets sent through outside0 (its "transmit packets" in /proc/net/dev).
sent_outside() {
  awk '{ sub(/^ +/, ""); split($0, f, /[: ]+/); if (f[1] == "outside0") print f[11] }' /proc/net/dev
}
before="$(sent_outside)"
if [ -z "$before" ]; then
  echo "cannot read the packet count of the way out"; exit 1
fi

SECONDS=0
work="$(mktemp -d)"
run_pid=""
cleanup() {
  if [ -n "$run_pid" ] && kill -0 "$run_pid" 2> /dev/null; then
    kill -TERM "$run_pid" 2> /dev/null || true
    sleep 2
    kill -KILL "$run_pid" 2> /dev/null || true
  fi
  pkill -KILL -f -- "$work/demo" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home" "$work/run"
# A newcomer's environment: a home folder and nothing else chosen for them.
newcomer=(env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME -u XDG_DOCUMENTS_DIR
  -u TERVANA_DEMO_PERIODS HOME="$work/home" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen
  SDL_AUDIODRIVER=dummy TERVANA_SKIP_BUILD=1 TERVANA_BUILD_DIR="$build_dir" TERVANA_DEMO_DIR="$work/demo")
"${newcomer[@]}" "$source_dir/scripts/run" > "$work/run.out" 2>&1 &
run_pid=$!

# A robot is linked when its wire log shows the control connection and a
# command over it.
linked() {
  local log="$work/demo/robot$1.log"
  [ -f "$log" ] && awk '/ connected /{c=1; next} c && !/^#/ {found=1} END {exit !found}' "$log"
}
all_linked=0
for _ in $(seq 300); do
  if ! kill -0 "$run_pid" 2> /dev/null; then
    echo "scripts/run ended early:"; cat "$work/run.out"; exit 1
  fi
  all_linked=1
  for n in 1 2 3 4; do linked "$n" || all_linked=0; done
  [ "$all_linked" = 1 ] && break
  sleep 0.1
done
if [ "$all_linked" != 1 ]; then
  echo "not every robot was linked within 30 s"
  cat "$work/run.out"
  for n in 1 2 3 4; do echo "== robot $n"; tail -5 "$work/demo/robot$n.log" 2> /dev/null || true; done
  exit 1
fi
echo "all four robots linked"

# The demo's field monitor shows the four teams linked, and refuses to be written to.
monitor_check() {
  python3 - "$@" <<'PY'
import http.client, json, sys
def ask(method, path):
    c = http.client.HTTPConnection("127.0.0.10", 8088, timeout=5)
    c.request(method, path, body=b"{}" if method == "POST" else None)
    r = c.getresponse()
    return r.status, r.read()
status, body = ask("GET", "/api/state")
state = json.loads(body)
teams = [p["team"] for p in state["positions"]]
links = [p["link"] for p in state["positions"]]
if status != 200 or teams != ["1001", "1002", "1003", "1004"] or links != ["linked"] * 4:
    sys.exit("monitor state: %s %s %s" % (status, teams, links))
if ask("POST", "/api/state")[0] != 405:
    sys.exit("the monitor took a POST")
PY
}
monitor_ok=0
for _ in $(seq 50); do
  if monitor_check 2> "$work/monitor.err"; then monitor_ok=1; break; fi
  sleep 0.2
done
if [ "$monitor_ok" != 1 ]; then
  echo "the field monitor on 127.0.0.10:8088 did not show the linked field:"; cat "$work/monitor.err"; exit 1
fi
echo "the field monitor shows the four robots linked"
# A second start, while the first runs: refused at once, with its reason,
# before it builds, writes or binds anything; the first keeps its files and
# goes on serving. Then one from another folder: its robots find their
# addresses taken and it says so.
files=(robot1.log robot2.log robot3.log robot4.log robot1.out robot2.out robot3.out robot4.out
  DemoMatches.csv config/VANTO/tervofcs.ini)
for f in "${files[@]}"; do cp "$work/demo/$f" "$work/before.$(basename "$f")"; done
second_status=0
timeout 20 "${newcomer[@]}" "$source_dir/scripts/run" > "$work/second.out" 2>&1 || second_status=$?
if [ "$second_status" -ne 3 ] || ! grep -q "The demo field is already running (scripts/run, process $run_pid, folder $work/demo)" "$work/second.out"; then
  echo "a second start while the demo runs ended with $second_status, saying:"; cat "$work/second.out"; exit 1
fi
other_status=0
timeout 20 "${newcomer[@]}" TERVANA_DEMO_DIR="$work/other" "$source_dir/scripts/run" > "$work/other.out" 2>&1 \
  || other_status=$?
if [ "$other_status" -ne 3 ] || ! grep -q "cannot take the control port 127.0.0.11:2901" "$work/other.out" \
  || ! grep -q "is a demo field already running from another folder?" "$work/other.out"; then
  echo "a second start from another folder ended with $other_status, saying:"; cat "$work/other.out"; exit 1
fi
for f in "${files[@]}"; do
  saved="$work/before.$(basename "$f")"
  if ! cmp -s -n "$(stat -c %s "$saved")" "$saved" "$work/demo/$f"; then
    echo "the second start changed $f of the running demo"; exit 1
  fi
done
kill -0 "$run_pid" 2> /dev/null || { echo "the first demo ended:"; cat "$work/run.out"; exit 1; }
served="$(wc -l < "$work/demo/robot1.log")"
for _ in $(seq 100); do [ "$(wc -l < "$work/demo/robot1.log")" -gt "$served" ] && break; sleep 0.1; done
if [ "$(wc -l < "$work/demo/robot1.log")" -le "$served" ]; then
  echo "robot 1 of the first demo stopped serving after the second start"; exit 1
fi
echo "a second start refused, the running demo untouched"

# The demo stays up past tervofcs's first discovery nudge (10 s after its
# start), so that a request sent the wrong way would be counted too.
while [ "$SECONDS" -lt 13 ]; do
  kill -0 "$run_pid" 2> /dev/null || { echo "scripts/run ended early:"; cat "$work/run.out"; exit 1; }
  sleep 0.5
done

kill -TERM "$run_pid"
status=0
for _ in $(seq 100); do kill -0 "$run_pid" 2> /dev/null || break; sleep 0.1; done
if kill -0 "$run_pid" 2> /dev/null; then
  echo "scripts/run did not end within 10 s of SIGTERM"; exit 1
fi
wait "$run_pid" || status=$?
run_pid=""
if [ "$status" -ne 0 ]; then
  echo "scripts/run ended with $status:"; cat "$work/run.out"; exit 1
fi
if pgrep -f -- "$work/demo" > /dev/null; then
  echo "robots still running after the demo ended"; exit 1
fi
if [ ! -s "$work/demo/config/VANTO/tervofcs.ini" ]; then
  echo "tervofcs did not save its preferences on SIGTERM"; exit 1
fi
# The demo's short periods, as the program saved them.
for line in "Autonomous Time Limit=20" "Teleop Time Limit=40"; do
  if ! grep -q "^$line"$'\r'"\{0,1\}\$" "$work/demo/config/VANTO/tervofcs.ini"; then
    echo "the demo preferences lack \"$line\":"; cat "$work/demo/config/VANTO/tervofcs.ini"; exit 1
  fi
done
# Everything the demo wrote lies in its folder: the debug log in its
# documents, nothing in the home folder.
if ! ls "$work/demo/Documents/Tervana FCS/DebugLog/"*.log > /dev/null 2>&1; then
  echo "no debug log in the demo's folder:"; find "$work/demo" -type f; exit 1
fi
if [ -n "$(find "$work/home" -mindepth 1 -print -quit)" ]; then
  echo "the demo wrote into the home folder:"; find "$work/home" -mindepth 1; exit 1
fi
if ! flock -n "$work/demo/demo.lock" true; then
  echo "the demo's lock outlived it"; exit 1
fi

after="$(sent_outside)"
if [ "$after" != "$before" ]; then
  echo "packets left through the way out: $before before, $after after"; exit 1
fi
echo "nothing left the machine; tervofcs and the robots ended cleanly"
