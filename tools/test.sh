#!/usr/bin/env bash
# The whole test suite: host build with AddressSanitizer and UBSan (all tests
# and a short fuzzing run), a host build with ThreadSanitizer (all tests), a
# gcc release build with the benchmarks, and the armhf builds (production,
# with its code size, and the unit tests under qemu-arm), the device
# sandbox's scenarios and the daemons' memory in it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh"
build=${BUILD_DIR:-$top/build}
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-20}

step() { printf '\n=== %s\n' "$*"; }

step "host: clang, AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -G Ninja -S "$top" -B "$build/host-asan" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DSANITIZE=address,undefined -DBUILD_FUZZERS=ON >/dev/null
ninja -C "$build/host-asan"

step "host: clang, ThreadSanitizer"
cmake -G Ninja -S "$top" -B "$build/host-tsan" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DSANITIZE=thread -DBUILD_FUZZERS=OFF >/dev/null
ninja -C "$build/host-tsan"

step "host: gcc release build with benchmarks"
cmake -G Ninja -S "$top" -B "$build/host" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_BENCHMARKS=ON >/dev/null
ninja -C "$build/host"

step "armhf: production build (no host seam, no tests)"
cmake -G Ninja -S "$top" -B "$build/armhf" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-armhf.cmake" \
  -DDEVICE_SEAM=OFF -DBUILD_TESTS=OFF >/dev/null
ninja -C "$build/armhf"

step "benchmark: the device's code size (armhf production build, stripped; budget 200,000 bytes)"
"$top/tools/code_size.sh" "$build/armhf"

step "armhf: unit tests under qemu-arm"
cmake -G Ninja -S "$top" -B "$build/armhf-test" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-armhf.cmake" >/dev/null
ninja -C "$build/armhf-test"
QEMU_LD_PREFIX=/usr/arm-linux-gnueabihf \
  ctest --test-dir "$build/armhf-test" -j"$jobs" -LE needs-host --output-on-failure \
  --timeout 120

step "fuzzing, ${fuzz_seconds}s per target"
# The seeds of X_fuzzer (source X_fuzzer.cpp) are in fuzz/X_corpus beside the
# source.
seeds_of() {
  local source dir
  source=$(find "$top" \( -path "$build" -o -path "$top/build" -o -path "$top/.git" \) -prune -o -name "$1.cpp" -type f -print | head -n 1)
  [ -n "$source" ] || return 0
  dir=$(dirname "$source")
  [ -d "$dir/fuzz/${1%_fuzzer}_corpus" ] && echo "$dir/fuzz/${1%_fuzzer}_corpus"
  return 0
}
while IFS= read -r fuzzer; do
  name=$(basename "$fuzzer")
  corpus=$(mktemp -d)
  seeds=$(seeds_of "$name")
  if [ -n "$seeds" ]; then
    cp -r "$seeds"/. "$corpus"/
    echo "$name (seeds: ${seeds#"$top"/})"
  else
    echo "$name: NO SEEDS (no fuzz/${name%_fuzzer}_corpus beside $name.cpp), running unseeded"
  fi
  "$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$corpus" 2>&1 | tail -n 2
  rm -rf "$corpus"
done < <(find "$build/host-asan" -name '*_fuzzer' -type f -executable)

step "device sandbox: the shipped scenarios, each in a fresh sandbox"
for scenario in "$top"/tools/sandbox/scenarios/*.scn; do
  "$top/tools/sandbox/sandbox.sh" --build "$build/host" --state "$build/sandbox" --scenario "$scenario"
done

step "benchmark: private memory after 30 s idle in the device sandbox (budgets: linkwarden 512 kB, taskkeeper 400 kB)"
"$top/tools/sandbox/sandbox.sh" --build "$build/host" --state "$build/sandbox" \
  --scenario "$top/tools/sandbox/bench/memory.scn"

step "host: all tests (ASan + UBSan)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build/host-asan" -j"$jobs" --output-on-failure --timeout 300

step "host: all tests (ThreadSanitizer)"
export TSAN_OPTIONS=${TSAN_OPTIONS:-second_deadlock_stack=1}
ctest --test-dir "$build/host-tsan" -j"$jobs" --output-on-failure --timeout 300
