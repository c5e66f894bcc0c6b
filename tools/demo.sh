#!/usr/bin/env bash
# Builds Turfline and walks through the main job on generated demo data, headless, with turfline-cli:
# a feed of today's and tomorrow's meetings as delivered by tonight, a program folder pointed at it,
# the stored-data import of both racing kinds, the race lists of both days from the database, a vote
# through the sandbox betting service on today's first central race (paid from its results) and the
# vote history with the payout.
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

# The sandbox betting service (Platform SandboxFolder) opens an account on first contact; the codes come
# from stdin so they never stand in the process list.
printf 'DEMO0002\n1234\n5678\n' | cli account central --slot 1 --name demo --inet-id DEMO0001
first=$(cli races "$today" | grep -o '"course":"\(0[1-9]\|10\)","race":[0-9]*' | head -n 1 || true)
if [ -n "$first" ]; then
  course=$(echo "$first" | sed 's/.*"course":"\([0-9]*\)".*/\1/')
  race=$(echo "$first" | sed 's/.*"race":\([0-9]*\).*/\1/')
  cli vote "$today" "$course" "$race" --rows 1:1:100,1:2:100,1:3:100,1:4:100,1:5:100,1:6:100,4:1-2:300
  cli balance central
  cli history --from "$(date +%Y/%m/%d)"
fi

echo "\$ TurflineService --home $demo/home" >&2
set +e
build/release/TurflineService --home "$demo/home"
echo "TurflineService exit code: $?" >&2
