#!/usr/bin/env bash
# Drives a running device sandbox from another terminal, as what happens to a
# real panel: settings changed and announced, the cable pulled, a program
# crashing, another host on the LAN, other DHCP options, Wi-Fi, an upgrade,
# any IPC message. Everything it does stays inside the sandbox's namespaces.
#
#   tools/sandbox/ctl.sh [--state DIR] VERB ARGS...
#
#   cfg get S K | cfg set S K VALUE | cfg save S   the configuration store
#   announce S                 the configuration-changed message (IPC 1, param1 S)
#   cable [pc] out | in        the LAN link (or the PC's at the PC port) down and up
#   kill PROGRAM               SIGKILL one supervised program, as a crash would
#   claim [ADDRESS] | release  a LAN host takes the address (default: the device's)
#   dhcp on | dhcp off         the LAN's DHCP server
#   dhcp options none | CODE=VALUE...   the DHCP server with other options
#   wifi on | wifi off | wifi connect SSID [KEY]
#   upgrade [ROM]              stage an image (built, or the file) and run the upgrader
#   send TO MSG P1 P2 [HEX]    any IPC message (TO a program id or "all")
#   memory PROGRAM             private memory of taskkeeper or a supervised program
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
state=$top/build/sandbox
if [ "${1:-}" = --state ]; then
  [ $# -ge 2 ] || { echo "usage: $0 [--state DIR] VERB ARGS..." >&2; exit 2; }
  state=$(realpath -m "$2")
  shift 2
fi
[ $# -ge 1 ] || { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "ctl: needs root (it enters the sandbox's namespaces)" >&2; exit 1; }

# The sandbox's first process, when it still runs.
pid=$(cat "$state/sandbox.pid" 2>/dev/null || true)
if ! [[ $pid =~ ^[0-9]+$ ]] || ! grep -qs "tools/sandbox/inside.sh" "/proc/$pid/cmdline"; then
  echo "ctl: no running sandbox in $state" >&2
  exit 1
fi
# A ROM file named as the person typed it, relative to here.
if [ "$1" = upgrade ] && [ $# -eq 2 ]; then set -- upgrade "$(realpath -m "$2")"; fi
exec nsenter -t "$pid" -m -u -i -n -p -- env SANDBOX_TOP="$top" SANDBOX_STATE="$state" \
  bash "$top/tools/sandbox/verb.sh" "$@"
