#!/usr/bin/env bash
# Builds and runs every test: the suites in the Release build (GCC), again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and each fuzz target for a short fixed time (its build is clang's Release).
# Every build fails on a compiler warning.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=$(nproc)
fuzz_seconds=${TURFLINE_FUZZ_SECONDS:-30}

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTURFLINE_WERROR=ON >/dev/null
cmake --build build/release -j "$jobs"
ctest --test-dir build/release -j "$jobs" --output-on-failure
# A month of generated feed must pass our own validator (record lengths, digits, payouts against results).
rm -rf build/feedcheck
build/release/turfline-feedgen --out build/feedcheck --from 20260101 --days 30 --seed 11 --validate >/dev/null

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTURFLINE_SANITIZE=ON -DTURFLINE_WERROR=ON >/dev/null
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan -j "$jobs" --output-on-failure

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DTURFLINE_FUZZ=ON \
  -DTURFLINE_WERROR=ON >/dev/null
cmake --build build/fuzz -j "$jobs"
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/${name#fuzz_}"
  [ -d "$seeds" ] || seeds=""
  echo "fuzzing $name for ${fuzz_seconds}s"
  "$target" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$corpus" $seeds 2>&1 | tail -n 3
done
echo "all tests passed"
