#!/usr/bin/env bash
# Builds everything for this host and starts the whole system in the device
# sandbox (namespaces of its own; Ctrl-C stops it). Extra arguments go to
# tools/sandbox/sandbox.sh (e.g. --check 60).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh"
build=${BUILD_DIR:-$top/build}
cmake -G Ninja -S "$top" -B "$build/host" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON >/dev/null
ninja -C "$build/host"
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
exec $sudo_cmd "$top/tools/sandbox/sandbox.sh" --build "$build/host" "$@"
