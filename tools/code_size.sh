#!/usr/bin/env bash
# The device's own code as it ships: the stripped size of each program and
# library of an armhf production build, and their sum beside the budget.
# The stand-ins of the maker's libraries that linkwarden links in (the
# timer service, device control, the DHCP engine) are not the device's own
# code: the sections that its link map gives them are left out.
#
#   tools/code_size.sh [BUILD_DIR]      (default build/armhf)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/armhf}
budget=200000
files="linkwarden/linkwarden taskkeeper/taskkeeper upgrader/upgrader
       lib/libipc.so lib/libvzlog.so lib/libsemctrl.so
       lib/libdevseam.so lib/libslateview.so lib/libupgrader.so"
standins="libtimersvc.a libdevctrl.a libdhcpengine.a"
strip=arm-linux-gnueabihf-strip
command -v "$strip" > /dev/null || { echo "code_size: $strip not found" >&2; exit 1; }

# Bytes of the loaded sections that the link map gives to the archives named.
archive_bytes() {
  awk -v list="$2" '
    function hex(s,   i, v) {
      v = 0; s = tolower(substr(s, 3))
      for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
      return v
    }
    BEGIN { n = split(list, archives, " ") }
    /^Linker script and memory map/ { on = 1; next }
    !on { next }
    /^ \./ { name = $1; if (NF == 1) next; sub(/^ *[^ ]+ +/, "") }
    /^ *0x[0-9a-f]+ +0x[0-9a-f]+ / {
      if (name ~ /^\.(bss|tbss|comment|ARM\.attributes|debug|note|gnu\.attributes)/) next
      for (i = 1; i <= n; i++) if (index($3, "/" archives[i] "(") > 0) { total += hex($2); break }
    }
    END { print total + 0 }' "$1"
}

scratch=$(mktemp)
trap 'rm -f "$scratch"' EXIT
total=0
for f in $files; do
  [ -f "$build/$f" ] || { echo "code_size: $build/$f missing (build first)" >&2; exit 1; }
  "$strip" -o "$scratch" "$build/$f"
  size=$(stat -c %s "$scratch")
  note=""
  if [ "$f" = linkwarden/linkwarden ]; then
    map=$build/linkwarden/linkwarden.map
    [ -f "$map" ] || { echo "code_size: $map missing (build first)" >&2; exit 1; }
    other=$(archive_bytes "$map" "$standins")
    size=$((size - other))
    note=" (stand-ins linked in, $other bytes, left out)"
  fi
  total=$((total + size))
  printf '  %-28s %7d bytes%s\n' "$(basename "$f")" "$size" "$note"
done
printf 'device code, stripped: %d bytes (budget %d)\n' "$total" "$budget"
