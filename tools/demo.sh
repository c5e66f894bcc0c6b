#!/usr/bin/env bash
# Builds Turfline and walks through the main job on generated demo data, headless, with turfline-cli:
# a feed with central and local meetings today and tomorrow (whatever the weekday) as delivered by
# tonight, a program folder pointed at it, the stored-data import of both racing kinds, the index
# rebuild, the race lists of both days and the web files; a paper bet on tomorrow's race (still ahead),
# then a later feed with that race's results, the settlement, the judged history and the reconciliation;
# last, tomorrow's local odds fetched every half hour into the odds history, so the card charts them.
# Each step prints the command that ran and a short excerpt; the full JSON answers stay in the demo
# folder (answers/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# Only the programs the walk-through runs (tools/setup.sh brings Qt for turfline), not the test suites.
cmake --build build/release -j "$(nproc)" --target turfline-feedgen turfline-cli TurflineService turfline

bin=$PWD/build/release
demo=${TURFLINE_DEMO_HOME:-$PWD/demo}
home=$demo/home
answers=$demo/answers
today=$(date +%Y%m%d)
tomorrow=$(date -d tomorrow +%Y%m%d)
week_ago=$(date -d '-7 days' +%Y%m%d)

step() { printf '\n== %s\n' "$*"; }
# One word of a command as a shell reads it: quoted only where it needs to be.
word() {
  if [[ $1 =~ ^[A-Za-z0-9_./:=,@+-]+$ ]]; then printf ' %s' "$1"; else printf ' %q' "$1"; fi
}
# Prints the command exactly as it runs, then runs it.
show() {
  printf '$'
  for w in "$@"; do word "$w"; done
  printf '\n'
  "$@"
}
# turfline-cli on the demo's program folder; the JSON answer goes to answers/NAME.json.
cli() {
  local name=$1
  shift
  printf '$'
  for w in "$bin/turfline-cli" --home "$home" "$@"; do word "$w"; done
  printf ' >'
  word "$answers/$name.json"
  printf '\n'
  "$bin/turfline-cli" --home "$home" "$@" >"$answers/$name.json"
}
# Course names of the codes the demo feed uses.
courses='{"01":"札幌","02":"函館","03":"福島","04":"新潟","05":"東京","06":"中山","07":"中京","08":"京都",
  "09":"阪神","10":"小倉","30":"門別","35":"盛岡","36":"水沢","42":"浦和","43":"船橋","44":"大井","45":"川崎",
  "46":"金沢","47":"笠松","48":"名古屋","50":"園田","51":"姫路","54":"高知","55":"佐賀","83":"帯広"}'

rm -rf "$demo"
mkdir -p "$answers"

step "Generate a feed: today and tomorrow, central and local meetings on both days, delivered by tonight"
show "$bin/turfline-feedgen" --out "$demo/feed" --from "$today" --days 2 --seed 2026 --central-every-day \
  --now "${today}235959"

step "Create the program folder and point its two data links and the web files at the feed"
cli init init
jq -r '"folders " + (.folders | join(", ")) + " and " + .settings' "$answers/init.json"
cli config-central config set Platform CentralFeedFolder ../feed/central
cli config-local config set Platform LocalFeedFolder ../feed/local
cli config-meetings config set Platform MeetingListURL "file://$demo/feed/web/"
cli config-addresses config set Platform DefaultIndexBaseURL "file://$demo/feed/web/"
jq -r '"  [\(.section)] \(.key) = \(.value)"' "$answers"/config-*.json

# Kind 1 (個別設定): the chosen dataspecs from a week ago, odds included; the demo does not wait for the
# link's half-second status polls. Progress and the import's log lines come on stderr as it runs.
for racing in central local; do
  step "Import the $racing racing data of the last week"
  cli "import-$racing" import "$racing" --kind 1 --spec RACE,DIFF --from "${week_ago}000000" --odds --poll-ms 0
  jq -r '"imported: result \(.result), \(.log | length) log lines; last-read times: " +
         (.timestamps | to_entries | map("\(.key) \(.value)") | join(", "))' "$answers/import-$racing.json"
done

step "Rebuild the indexes"
cli rebuild-index rebuild-index
jq -r '.indexes[] | "  \(.index).IDX  \(.lines) lines" + (if .pending then "  (still to rebuild)" else "" end)' \
  "$answers/rebuild-index.json"

# Each day's meetings in one line each, then the races of the day's first central and first local meeting
# as a small table: race, start, distance, starters, data kind, name.
for day in "$today" "$tomorrow"; do
  step "Races of $day from the database"
  cli "races-$day" races "$day"
  jq -r --argjson names "$courses" '.races | group_by(.course)[] |
      "  \(.[0].course) \($names[.[0].course] // "?")\t\(if .[0].course > "10" then "local  " else "central" end)  \(length) races  \(.[0].start[0:2]):\(.[0].start[2:4])-\(.[-1].start[0:2]):\(.[-1].start[2:4])  main race: \(map(select(.name | test("(賞|Ｓ)$")) | .name) | first // "-")"' \
    "$answers/races-$day.json"
  for racing in central local; do
    jq -r --arg racing "$racing" --argjson names "$courses" '[.races[] | select((.course > "10") == ($racing == "local"))] |
        (.[0].course) as $first | map(select(.course == $first)) | select(length > 0) |
        "  \($racing) races at \($names[$first] // $first):", (.[] |
        "    \(if .race < 10 then " " else "" end)\(.race)R  \(.start[0:2]):\(.start[2:4])  \(.distance)m  \(.starters) starters  kind \(.kind)  \(.name)")' \
      "$answers/races-$day.json"
  done
done

step "The meeting list and its flags from the feed's web files, and the index values of one race of today"
cli meetings meetings
jq -r '"  \(.source): \(.lines | length) races; flags " + (.flags | to_entries | map("\(.key) \(.value)") | join(", "))' \
  "$answers/meetings.json"
course_tqv=$(jq -r '[.races[] | .course] | first // empty' "$answers/races-$today.json")
if [ -n "$course_tqv" ] && cli "tqv-$today" tqv "$today" "$course_tqv" 01; then
  jq -r '"  \(.source) index values of race 1: " + (.values | map("\(.horse):\(.value)") | join(" ")) + ", \(.percent)%"' \
    "$answers/tqv-$today.json"
fi

# One race of each day: today's results with their payouts and the day's flash data, tomorrow's card with
# real and predicted odds and a fresh odds fetch.
first_central() { jq -r '[.races[] | select(.course <= "10") | .course] | first // empty' "$answers/races-$1.json"; }
card_excerpt() {
  jq -r '"  \(.race.course) \(.race.race)R \(.race.name)  \(.race.distance)m  weather \(.race.weather // "-")  going \(.race.going // "-")",
         (.runners[] | "    \(.horse)  frame \(.frame)  \(.name)\t" +
           (if .scratched then "scratched" else "win \(.odds.win // "-")  predicted \(.predicted.win // "-")  share \(.share // "-")%" end))' "$1"
}
course_today=$(first_central "$today")
if [ -n "$course_today" ]; then
  step "Fetch today's real-time data of the central link and show race 1 with its payouts"
  cli "realtime-$today" realtime central "$today"
  jq -r '"  \(.flash_records) flash records, files: \(.files | join(", "))"' "$answers/realtime-$today.json"
  cli "card-$today" card "$today" "$course_today" 01
  card_excerpt "$answers/card-$today.json"
  cli "payout-$today" payout "$today" "$course_today" 01
  jq -r '.payouts[] | "  type \(.type)  \(.combination)\t\(.amount) yen  (\(.popularity))"' "$answers/payout-$today.json"
fi
course_tomorrow=$(first_central "$tomorrow")
if [ -n "$course_tomorrow" ]; then
  step "Tomorrow's race 11: a fresh odds fetch, then the card with predicted odds"
  cli "odds-fetch-$tomorrow" odds-fetch "$tomorrow" "$course_tomorrow" 11
  jq -r '"  fetched: \(.fetched), odds time \(.race.odds_time // "-")"' "$answers/odds-fetch-$tomorrow.json"
  cli "card-$tomorrow" card "$tomorrow" "$course_tomorrow" 11 --odds predicted
  card_excerpt "$answers/card-$tomorrow.json"
fi

if [ -n "$course_tomorrow" ]; then
  step "Bet on that race: a ３連単 1着ながし with its odds, 10,000 yen distributed for an equal payout, the tickets"
  cli combos combos "$tomorrow" "$course_tomorrow" 11 --type 8 --method 3 --a 1 --b 2,3,4
  jq -r '"  \(.count) combinations:", (.combinations[] | "    \(.text)\todds \(.odds // "-")")' "$answers/combos.json"
  odds=$(jq -r '[.combinations[] | .odds // 0] | join(",")' "$answers/combos.json")
  cli distribute distribute --mode payout --total 10000 --odds "$odds"
  jq -r '"  \(.count) rows funded, \(.total_amount) yen: " + ([.amounts, .payouts] | transpose | map("\(.[0]) yen → \(.[1])") | join(", "))' \
    "$answers/distribute.json"
  cli tickets tickets "$tomorrow" "$course_tomorrow" 11 --rows 8:1-2-3:500,8:1-2-4:500,8:1-3-2:300 --merge
  jq -r '.tickets[] | "  \(.)"' "$answers/tickets.json"
  cli marks marks "$tomorrow" "$course_tomorrow" 11 --set 1:◎,2:○
  jq -r '"  marks in \(.file): " + (.marks | map("\(.horse) \(.mark)") | join(", "))' "$answers/marks.json"
fi

if [ -n "$course_tomorrow" ]; then
  step "Vote on tomorrow's race 11, still ahead, through the sandbox betting service"
  # The sandbox opens an account on first contact; the codes come from stdin so they never stand in the
  # process list or the shell history.
  account=("$bin/turfline-cli" --home "$home" account central --slot 1 --name demo --inet-id DEMO0001)
  printf "\$ printf 'DEMO0002\\\\n1234\\\\n5678\\\\n' |"
  for w in "${account[@]}"; do word "$w"; done
  printf ' >'
  word "$answers/account.json"
  printf '\n'
  printf 'DEMO0002\n1234\n5678\n' | "${account[@]}" >"$answers/account.json"
  cli vote vote "$tomorrow" "$course_tomorrow" 11 --rows "1:1:100,1:2:100,1:3:100,4:1-2:300"
  jq -r '"  accepted \(.accepted_yen) yen in \(.blocks | length) block(s)"' "$answers/vote.json"
  cli balance-before balance central
  jq -r '"  balance \(.balance) yen, bought today \(.purchased_today) yen, paid today \(.paid_today) yen"' \
    "$answers/balance-before.json"
  tomorrow_slashed=$(date -d tomorrow +%Y/%m/%d)
  cli history-before history --from "$tomorrow_slashed"
  jq -r '.races[] | "  \(.date) \(.course) \(.race)R  bought \(.purchase)  judged \(.judged): the results are not in yet"' \
    "$answers/history-before.json"

  # A race of today whose start has passed (the feed holds today's results as of tonight) is refused
  # before anything is sent, with the deadline it missed.
  passed=$(jq -r --arg now "$(date +%H%M)" '[.races[] | select(.course <= "10" and .start < $now)] | first // empty |
      "\(.course) \(.race)"' "$answers/races-$today.json")
  if [ -n "$passed" ]; then
    step "A vote on a race of today whose deadline has passed is refused"
    read -r passed_course passed_race <<<"$passed"
    set +e
    cli vote-closed vote "$today" "$passed_course" "$passed_race" --rows 1:1:100
    echo "  exit $?: $(jq -r .message "$answers/vote-closed.json")"
    set -e
  fi

  step "Tomorrow evening: a later feed brings the race's results; the sandbox pays, the history judges"
  show "$bin/turfline-feedgen" --out "$demo/feed-later" --from "$today" --days 2 --seed 2026 --central-every-day \
    --now "${tomorrow}235959"
  cli config-later config set Platform CentralFeedFolder ../feed-later/central
  cli import-later import central --kind 1 --spec RACE --from "${today}000000" --poll-ms 0
  jq -r '"  imported: result \(.result)"' "$answers/import-later.json"
  cli rebuild-later rebuild-index
  cli payout-later payout "$tomorrow" "$course_tomorrow" 11
  jq -r '.payouts[] | select(.type == 1 or .type == 4) | "  type \(.type)  \(.combination)\t\(.amount) yen"' \
    "$answers/payout-later.json"
  cli balance-after balance central
  jq -r '"  balance \(.balance) yen, paid today \(.paid_today) yen"' "$answers/balance-after.json"
  cli history-after history --from "$tomorrow_slashed"
  jq -r '(.races[] | "  \(.date) \(.course) \(.race)R  bought \(.purchase)  paid \(.payout)  refund \(.refund)  balance \(.balance)"),
         "  totals: bought \(.totals.purchase), paid \(.totals.payout), hit rate \(.totals.hit_rate), return rate \(.totals.return_rate)"' \
    "$answers/history-after.json"
  step "Reconcile what the service accepted with the history, ticket by ticket"
  cli reconcile reconcile
  jq -r '"  accepted \(.accepted_yen) yen, filed \(.filed_yen) yen: " + (if .agrees then "they agree" else "they differ" end)' \
    "$answers/reconcile.json"
fi

# The odds history of tomorrow's local races: the feed as of each half hour of tomorrow delivers the odds
# of that moment, and a refresh round fetches the races within four hours of their deadline, each fetch a
# snapshot. The local link stays on the last moment's feed, so a fetch from the card carries the series on.
step "Tomorrow's local odds through the day: a refresh round every half hour builds each race's odds history"
cli config-odds config set Platform LocalFeedFolder ../feed-odds/local
for hour in $(seq 6 20); do
  for minute in 00 30; do
    moment=$(printf '%s%02d%s00' "$tomorrow" "$hour" "$minute")
    rm -rf "$demo/feed-odds"
    "$bin/turfline-feedgen" --out "$demo/feed-odds" --from "$today" --days 2 --seed 2026 --central-every-day \
      --now "$moment" >/dev/null
    cli "odds-refresh-$moment" odds-refresh "$tomorrow" --within 240 --now "$moment" 2>/dev/null
  done
done
jq -s -r '"  \(length) rounds, \(map(.races | map(select(.fetched)) | length) | add) snapshots"' \
  "$answers"/odds-refresh-*.json
course_local=$(jq -r '[.races[] | select(.course > "10") | .course] | first // empty' "$answers/races-$tomorrow.json")
if [ -n "$course_local" ] && cli "odds-history-$tomorrow" odds-history "$tomorrow" "$course_local" 01; then
  jq -r --argjson names "$courses" --arg course "$course_local" '"  race 1 at \($names[$course] // $course), snapshots at " +
      (.snapshots | map(.time) | join(" "))' "$answers/odds-history-$tomorrow.json"
fi

step "Run the companion TurflineService once"
set +e
show "$bin/TurflineService" --home "$home"
code=$?
set -e
case $code in
  33)
    if [ "$(date +%u)" = 6 ]; then
      echo "refreshed the central link's cache (five stored-data kinds of the last week): exit 33 = done"
    else
      echo "checked that the central link is installed (it refreshes the cache on Saturdays): exit 33 = done"
    fi
    ;;
  231) echo "the central link is not installed (CentralFeedFolder names no feed folder): exit 231 = code 999" ;;
  *) echo "exit $code: unexpected" ;;
esac
printf '\nThe full answers are in %s\n' "$answers"

# The desktop program on the same folder: both racing kinds count as set up, and until the meeting list is
# fetched from its endpoint the stored copy serves.
cli setup-central config set System SetupKubunJRA 1
cli setup-local config set System SetupKubunNAR 1
show cp "$demo/feed/web/NAR-VAN/speedKaisaiInfo.txt" "$home/Data/SpeedKaisaiInfo.DAT"
if [ -x "$bin/turfline" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  step "Start the desktop program"
  show exec "$bin/turfline" --home "$home"
fi
echo "No display: tools/screenshots.sh renders every window into build/screenshots/,"
echo "or run the program under a virtual display: xvfb-run $bin/turfline --home $home"
