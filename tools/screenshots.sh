#!/usr/bin/env bash
# Builds Turfline, prepares the demo program folder (tools/demo.sh, headless) and renders every window of
# the desktop program on it into PNG files under build/screenshots/ (offscreen platform, real fonts).
set -euo pipefail
cd "$(dirname "$0")/.."

demo=${TURFLINE_DEMO_HOME:-$PWD/build/demo}
# The demo's own walk-through prepares the folder; no window is started for it here.
env -u DISPLAY -u WAYLAND_DISPLAY TURFLINE_DEMO_HOME="$demo" bash tools/demo.sh >/dev/null
cmake --build build/release -j "$(nproc)" --target turfline-screenshots

home="$demo/home"
cli() { build/release/turfline-cli --home "$home" "$@" >/dev/null; }
# The window starts offline: both racing kinds count as set up and the meeting list is the stored one.
cli config set System SetupKubunJRA 1
cli config set System SetupKubunNAR 1
cp "$demo/feed/web/NAR-VAN/speedKaisaiInfo.txt" "$home/Data/SpeedKaisaiInfo.DAT"

rm -rf build/screenshots
QT_QPA_PLATFORM=offscreen build/release/turfline-screenshots --home "$home" --out build/screenshots
