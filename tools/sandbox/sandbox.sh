#!/usr/bin/env bash
# The device sandbox: starts the whole system as the device would run it, in
# namespaces of its own (mount, PID, IPC, network), and shows what it does.
# Ctrl-C stops everything; nothing outside the sandbox is changed.
#
#   tools/sandbox/sandbox.sh [--build DIR] [--state DIR] [--check SECONDS]
#
# --check runs without the live view and ends after SECONDS, printing the
# final view; its exit status is 0 when the wired network came up.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$top/build/host
state=$top/build/sandbox
check=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --state) state=$2; shift 2 ;;
    --check) check=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--state DIR] [--check SECONDS]" >&2; exit 2 ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "sandbox: needs root (namespaces, mounts)" >&2; exit 1; }
[ -x "$build/taskkeeper/taskkeeper" ] || { echo "sandbox: build first ($build)" >&2; exit 1; }

export SANDBOX_TOP=$top SANDBOX_BUILD=$build SANDBOX_STATE=$state SANDBOX_CHECK=$check
# In the background the sandbox ignores the terminal's SIGINT; Ctrl-C here
# becomes a SIGTERM to its first process, which stops in order. (unshare
# itself holds SIGINT and SIGTERM while its child runs.)
unshare --mount --pid --ipc --net --uts --fork --kill-child=TERM --propagation private \
  bash "$top/tools/sandbox/inside.sh" &
sandbox=$!
trap 'pkill -TERM -P $sandbox 2>/dev/null' INT TERM HUP
status=0
while :; do
  if wait $sandbox; then status=0; else status=$?; fi
  kill -0 $sandbox 2>/dev/null || break
done
exit "$status"
