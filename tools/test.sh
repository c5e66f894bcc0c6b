#!/usr/bin/env bash
# Builds and runs every test: the suites in the Release build (GCC, the benchmarks compiled beside them so
# they cannot rot, never run here), again under AddressSanitizer and UndefinedBehaviorSanitizer (at -O1,
# with debug information and frame pointers), and each fuzz target for a short fixed time (its build is
# clang's Release of the fuzz targets only), two targets at a time. Every build fails on a compiler warning.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=$(nproc)
fuzz_seconds=${TURFLINE_FUZZ_SECONDS:-30}

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTURFLINE_WERROR=ON -DTURFLINE_BENCH=ON \
  >/dev/null
cmake --build build/release -j "$jobs"
ctest --test-dir build/release -j "$jobs" --output-on-failure
# A month of generated feed must pass our own validator (record lengths, digits, payouts against results).
rm -rf build/feedcheck
build/release/turfline-feedgen --out build/feedcheck --from 20260101 --days 30 --seed 11 --validate >/dev/null

# -O1 keeps the sanitizers' reports exact enough and runs the suites several times faster than -O0.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" \
  -DTURFLINE_SANITIZE=ON -DTURFLINE_WERROR=ON >/dev/null
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan -j "$jobs" --output-on-failure

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DTURFLINE_FUZZ=ON \
  -DTURFLINE_WERROR=ON >/dev/null
cmake --build build/fuzz -j "$jobs"
# One fuzz target for fuzz_seconds, its output kept in a log; the last lines are shown, all of it when the
# target found a fault.
fuzz_one() {
  local target=$1 name corpus seeds log
  name=$(basename "$target")
  corpus="build/fuzz/corpus/$name"
  log="build/fuzz/logs/$name.log"
  mkdir -p "$corpus" build/fuzz/logs
  seeds="fuzz/seeds/${name#fuzz_}"
  [ -d "$seeds" ] || seeds=""
  if "$target" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$corpus" $seeds >"$log" 2>&1; then
    echo "fuzzed $name for ${fuzz_seconds}s: $(tail -n 1 "$log")"
  else
    cat "$log"
    echo "fuzz target $name failed"
    return 1
  fi
}
export -f fuzz_one
export fuzz_seconds
# Two at a time: each target is one process on one core.
find build/fuzz/fuzz -maxdepth 1 -name 'fuzz_*' -type f -perm -u+x | sort |
  xargs -r -P 2 -I{} bash -c 'fuzz_one "$1"' _ {}
echo "all tests passed"
