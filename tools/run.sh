#!/usr/bin/env bash
# Builds every library and program for this host.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh"
build=${BUILD_DIR:-$top/build}
cmake -G Ninja -S "$top" -B "$build/host" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON >/dev/null
ninja -C "$build/host"
echo
echo "Built in $build/host:"
find "$build/host" -maxdepth 3 \( -name '*.so' -o -name cfgtool -o -name linkwarden -o -name dhcp_event \) \
  -type f | sort | sed 's|^|  |'
echo "There is no device sandbox yet, so nothing is started."
