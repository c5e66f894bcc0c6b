#!/usr/bin/env bash
# Builds Turfline and walks through the main job on generated demo data, headless, with turfline-cli:
# a feed of today's and tomorrow's meetings as delivered by tonight, a program folder pointed at it,
# the stored-data import of both racing kinds, and the race lists of both days from the database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)"

demo=${TURFLINE_DEMO_HOME:-$PWD/demo}
today=$(date +%Y%m%d)
cli() { echo "\$ turfline-cli $*" >&2; build/release/turfline-cli --home "$demo/home" "$@"; }

rm -rf "$demo"
mkdir -p "$demo"
echo "\$ turfline-feedgen --out $demo/feed --from $today --days 2" >&2
build/release/turfline-feedgen --out "$demo/feed" --from "$today" --days 2 --seed 2026 --now "${today}235959"

cli init
cli config set Platform CentralFeedFolder ../feed/central
cli config set Platform LocalFeedFolder ../feed/local
cli config set Platform MeetingListURL "file://$demo/feed/web/"
cli config set Platform AddressListURL "file://$demo/feed/web/"
# Kind 1 (個別設定): the chosen dataspecs from a week ago, odds included; the demo does not wait for the
# link's half-second status polls.
cli import central --kind 1 --spec RACE,DIFF --from "$(date -d '-7 days' +%Y%m%d)000000" --odds --poll-ms 0 >/dev/null
cli import local --kind 1 --spec RACE,DIFF --from "$(date -d '-7 days' +%Y%m%d)000000" --odds --poll-ms 0 >/dev/null
cli rebuild-index
cli races "$today"
cli races "$(date -d tomorrow +%Y%m%d)"

echo "\$ TurflineService --home $demo/home" >&2
set +e
build/release/TurflineService --home "$demo/home"
echo "TurflineService exit code: $?" >&2

# The desktop program on the same folder: both racing kinds count as set up, and until the meeting list is
# fetched from its endpoint the stored copy serves.
cli config set System SetupKubunJRA 1 >/dev/null
cli config set System SetupKubunNAR 1 >/dev/null
cp "$demo/feed/web/NAR-VAN/speedKaisaiInfo.txt" "$demo/home/Data/SpeedKaisaiInfo.DAT"
if [ -x build/release/turfline ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  echo "\$ turfline --home $demo/home" >&2
  exec build/release/turfline --home "$demo/home"
fi
echo "No display: tools/screenshots.sh renders every window into build/screenshots/," >&2
echo "or run the program under a virtual display: xvfb-run build/release/turfline --home $demo/home" >&2
