#!/usr/bin/env bash
# The demo field of scripts/run, started as a newcomer would, inside a network
# namespace of its own: loopback, and one end of a veth pair that carries the
# default route, so that anything the demo sent off the machine (a broadcast,
# a connection to a real address) would be counted on it. The four robots
# must be found, taken and linked by their team numbers; the way out
# must have sent nothing there; the field monitor must show them linked;
# SIGTERM ends tervofcs (exit 0) and the robots.
#   demo_field_test.sh SOURCE_DIR BUILD_DIR
# Exit 77 (skipped) when not root or without unshare and ip.
set -euo pipefail
source_dir="$1"
build_dir="$2"

if [ "$(id -u)" -ne 0 ] || ! command -v unshare > /dev/null || ! command -v ip > /dev/null; then
  echo "skipped: the demo-field test needs root, unshare and ip (a private network namespace)"
  exit 77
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

mkdir -p "$work/home"
HOME="$work/home" XDG_RUNTIME_DIR="$work/home" QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy \
  TERVANA_SKIP_BUILD=1 TERVANA_BUILD_DIR="$build_dir" TERVANA_DEMO_DIR="$work/demo" \
  "$source_dir/scripts/run" > "$work/run.out" 2>&1 &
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

after="$(sent_outside)"
if [ "$after" != "$before" ]; then
  echo "packets left through the way out: $before before, $after after"; exit 1
fi
echo "nothing left the machine; tervofcs and the robots ended cleanly"
