#!/usr/bin/env bash
# Builds Turfline and walks through the main job on generated demo data, headless, with turfline-cli:
# a feed of today's and tomorrow's meetings as delivered by tonight, a program folder pointed at it,
# the stored-data import of both racing kinds, the race lists of both days from the database, and the
# meeting list and index values from the feed's web files.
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
cli config set Platform DefaultIndexBaseURL "file://$demo/feed/web/"
# Kind 1 (個別設定): the chosen dataspecs from a week ago, odds included; the demo does not wait for the
# link's half-second status polls.
cli import central --kind 1 --spec RACE,DIFF --from "$(date -d '-7 days' +%Y%m%d)000000" --odds --poll-ms 0 >/dev/null
cli import local --kind 1 --spec RACE,DIFF --from "$(date -d '-7 days' +%Y%m%d)000000" --odds --poll-ms 0 >/dev/null
cli rebuild-index
cli races "$today"
cli races "$(date -d tomorrow +%Y%m%d)"
# The web files of the feed: the meeting list with its flags, and the index values of one of today's races.
cli meetings
first=$(cli races "$today" | sed -n 's/.*"course":"\([0-9]*\)","race":\([0-9]*\).*/\1 \2/p' | head -n 1)
[ -n "$first" ] && cli tqv "$today" $first || true

echo "\$ TurflineService --home $demo/home" >&2
set +e
build/release/TurflineService --home "$demo/home"
echo "TurflineService exit code: $?" >&2
