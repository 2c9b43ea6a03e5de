#!/usr/bin/env bash
# The device sandbox: starts the whole system as the device would run it, in
# namespaces of its own (mount, PID, IPC, network), and shows what it does.
# Ctrl-C stops everything; nothing outside the sandbox is changed.
#
#   tools/sandbox/sandbox.sh [--build DIR] [--state DIR] [--check SECONDS | --scenario FILE]
#
# --check runs without the live view and ends after SECONDS, printing the
# final view; its exit status is 0 when the wired network came up.
# --scenario runs the file's verbs and expectations (see scenario.sh) and
# ends with 0 when every expectation held. While it runs, tools/sandbox/ctl.sh
# (with the same --state) drives it from another terminal.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$top/build/host
state=$top/build/sandbox
check=0
scenario=""
usage="usage: $0 [--build DIR] [--state DIR] [--check SECONDS | --scenario FILE]"
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
  case "$1" in
    --build) build=$(realpath -m "$2") ;;
    --state) state=$(realpath -m "$2") ;;
    --check) check=$2 ;;
    --scenario) scenario=$(realpath -m "$2") ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift 2
done
[[ $check =~ ^[0-9]+$ ]] || { echo "sandbox: --check wants seconds: $check" >&2; exit 2; }
[ -z "$scenario" ] || [ -f "$scenario" ] || { echo "sandbox: no such scenario: $scenario" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "sandbox: needs root (namespaces, mounts)" >&2; exit 1; }
[ -x "$build/taskkeeper/taskkeeper" ] || { echo "sandbox: build first ($build)" >&2; exit 1; }
case "$state" in
  /|"$top"|"$build") echo "sandbox: the state folder is removed at start; not $state" >&2; exit 1 ;;
esac
if pid=$(cat "$state/sandbox.pid" 2>/dev/null) && grep -qs "tools/sandbox/inside.sh" "/proc/$pid/cmdline"; then
  echo "sandbox: one runs already in $state" >&2
  exit 1
fi

rm -f "$state/run/ready"
export SANDBOX_TOP=$top SANDBOX_BUILD=$build SANDBOX_STATE=$state SANDBOX_CHECK=$check \
  SANDBOX_SCENARIO=$scenario
# In the background the sandbox ignores the terminal's SIGINT; Ctrl-C here
# becomes a SIGTERM to its first process, which stops in order. (unshare
# itself holds SIGINT and SIGTERM while its child runs.)
unshare --mount --pid --ipc --net --uts --fork --kill-child=TERM --propagation private \
  bash "$top/tools/sandbox/inside.sh" &
sandbox=$!
trap 'pkill -TERM -P $sandbox 2>/dev/null' INT TERM HUP
# The first process's id, for the control command, once the device booted.
for _ in $(seq 600); do
  if [ -e "$state/run/ready" ]; then
    pgrep -o -P "$sandbox" > "$state/sandbox.pid" || true
    break
  fi
  kill -0 $sandbox 2>/dev/null || break
  sleep 0.1
done
status=0
while :; do
  if wait $sandbox; then status=0; else status=$?; fi
  kill -0 $sandbox 2>/dev/null || break
done
rm -f "$state/sandbox.pid"
exit "$status"
