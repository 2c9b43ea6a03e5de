#!/usr/bin/env bash
# The device's own code as it ships: the stripped size of each program and
# library of an armhf production build, and their sum beside the budget.
#
#   tools/code_size.sh [BUILD_DIR]      (default build/armhf)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/armhf}
budget=200000
files="linkwarden/linkwarden taskkeeper/taskkeeper upgrader/upgrader
       runtime/ipc/libipc.so runtime/log/libvzlog.so runtime/sem/libsemctrl.so
       platform/seam/libdevseam.so upgrader/libslateview.so upgrader/libupgrader.so"
strip=arm-linux-gnueabihf-strip
command -v "$strip" > /dev/null || { echo "code_size: $strip not found" >&2; exit 1; }
scratch=$(mktemp)
trap 'rm -f "$scratch"' EXIT
total=0
for f in $files; do
  [ -f "$build/$f" ] || { echo "code_size: $build/$f missing (build first)" >&2; exit 1; }
  "$strip" -o "$scratch" "$build/$f"
  size=$(stat -c %s "$scratch")
  total=$((total + size))
  printf '  %-28s %7d bytes\n' "$(basename "$f")" "$size"
done
printf 'device code, stripped: %d bytes (budget %d)\n' "$total" "$budget"
