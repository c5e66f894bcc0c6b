#!/usr/bin/env bash
# Builds Turfline and walks through the main job on the bundled demo data, headless, with turfline-cli.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)"

demo=${TURFLINE_DEMO_HOME:-$PWD/demo}
cli() { echo "\$ turfline-cli $*" >&2; build/release/turfline-cli --home "$demo" "$@"; }

rm -rf "$demo"
cli init
