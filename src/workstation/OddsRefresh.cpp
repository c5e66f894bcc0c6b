/*
 * Feeds the odds history. Races are loaded from the day files by their twelve-character key and
 * their odds appended as snapshots. The automatic refresh picks the races whose voting closes
 * soon, fetches each through its kind's link and routes the result through AppendSnapshotsOfFetch.
 * RunOddsRefreshRound wraps that work in the job runner so it never overlaps another job. Errors
 * come back as values: the first history error is kept while the remaining races still run.
 */
#include "workstation/OddsRefresh.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "foundation/ResultCodes.h"
#include "race/OddsHistory.h"
#include "race/Race.h"
#include "race/VoteDeadline.h"

namespace turfline {
namespace {

// yyyymmdd, a two-digit course and a two-digit race number: 8 + 2 + 2 = 12.
constexpr size_t kKeyLength = 12;

// The race of a race key with its header and odds as the day files hold them; null when it is not in
// the database.
std::unique_ptr<TRace> LoadRace(std::string_view key, OddsSnapshotServices s) {
  // substr(0, 8) does not throw on a short key, and the size check rejects such a key before the
  // later substr calls run.
  const std::optional<DateTime> date = ParseYmd(key.substr(0, 8));
  if (key.size() != kKeyLength || !date)
    return nullptr;
  auto race = std::make_unique<TRace>(s.reader, s.dialogs);
  // Characters 8–9 are the course and 10–11 the race number, so a key ending in "0511" means
  // course "05", race 11. stoi throws on non-digits, which callers catch.
  race->SetRaceKey(key.substr(8, 2), std::stoi(std::string(key.substr(10, 2))), *date);
  // A race whose header lists no registered runners is treated as not in the database.
  if (race->LoadRaceInfoFromText() != result::kOk || race->header.registered == 0)
    return nullptr;
  race->AssignFramesByCount(race->header.registered);
  return race;
}

}  // namespace

// Lines shorter than 16 characters, or whose first twelve characters are not all digits, are
// skipped. Characters 12–15 are the start time, passed with the course to VoteDeadline.
std::vector<std::string> RacesNearDeadline(const std::vector<std::string>& meeting_lines, const DateTime& now,
                                           int within_minutes) {
  std::vector<std::string> keys;
  for (const std::string& line : meeting_lines) {
    if (line.size() < 16 ||
        !std::all_of(line.begin(), line.begin() + kKeyLength, [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const std::optional<DateTime> date = ParseYmd(std::string_view(line).substr(0, 8));
    if (!date)
      continue;
    const std::optional<DateTime> deadline =
        VoteDeadline(*date, std::string_view(line).substr(12, 4), std::string_view(line).substr(8, 2));
    if (!deadline || *deadline <= now)
      continue;
    // Keeps a race when 0 < seconds to deadline ≤ within_minutes × 60, with the product taken in
    // long long. With 10 minutes, a race closing 600 s ahead is kept and one 601 s ahead is not.
    if (SecondsBetween(now, *deadline) <= static_cast<long long>(within_minutes) * 60)
      keys.push_back(line.substr(0, kKeyLength));
  }
  return keys;
}

std::error_code AppendOddsSnapshots(const std::set<std::string>& race_keys, OddsSnapshotServices s) {
  // Holds only the first error; later failures neither replace it nor stop the loop.
  std::error_code first;
  TOddsHistory history(s.fs, s.reader.DataPath(""));
  for (const std::string& key : race_keys) {
    try {
      const std::unique_ptr<TRace> race = LoadRace(key, s);
      if (!race)
        continue;
      if (std::error_code ec = AppendFetchedOdds(*race, history); ec && !first)
        first = ec;
    } catch (const std::exception&) {
      // Any standard exception while loading or appending one race, such as a failed stoi, is
      // reported as not_enough_memory, and the next race still runs.
      if (!first)
        first = std::make_error_code(std::errc::not_enough_memory);
    }
  }
  return first;
}

std::error_code AppendSnapshotsOfFetch(TLinkStack& stack, OddsSnapshotServices s) {
  try {
    // Exceptions while taking the race set are also turned into not_enough_memory, so nothing
    // propagates to the caller.
    return AppendOddsSnapshots(stack.tables().TakeOddsRaces(), s);
  } catch (const std::exception&) {
    return std::make_error_code(std::errc::not_enough_memory);
  }
}

OddsRefreshRound RefreshOdds(const TJobRunner& jobs, OddsSnapshotServices s,
                             const std::function<TLinkStack*(bool local)>& link_of,
                             const std::vector<std::string>& race_keys) {
  OddsRefreshRound round;
  try {
    for (const std::string& key : race_keys) {
      // Cancel is checked only before each race, so a race already begun finishes its fetch and
      // append before the loop stops.
      if (jobs.cancel_requested())
        break;
      RefreshedRace refreshed{key, result::kFailed};
      try {
        // Courses above "10" (string order) use the local link and "10" or below the central one:
        // "05" goes central, "30" local. A key of the wrong length or an empty link_of gives no
        // stack, and the race is recorded as kFailed.
        TLinkStack* stack =
            link_of && key.size() == kKeyLength ? link_of(key.compare(8, 2, "10") > 0) : nullptr;
        const std::unique_ptr<TRace> race = LoadRace(key, s);
        if (stack != nullptr && race) {
          race->LoadAllOdds();
          refreshed.result = stack->fetch().FetchRaceOdds(key, race->odds_category, s.dialogs, true);
          // Each race's snapshot is appended right after its own fetch, so what came before
          // survives a later cancel or failure.
          if (std::error_code ec = AppendSnapshotsOfFetch(*stack, s); ec && !round.history_error)
            round.history_error = ec;
        }
      } catch (const std::exception&) {
        refreshed.result = result::kFailed;
      }
      // Every race reached gets an entry, failed ones with kFailed, so races lists the keys in
      // order up to any cancel.
      round.races.push_back(std::move(refreshed));
    }
  } catch (const std::exception&) {
    // Out of memory for the list of races: what was refreshed stays in the history.
  }
  return round;
}

OddsRefreshRound RunOddsRefreshRound(TJobRunner& jobs, OddsSnapshotServices s,
                                     const std::function<TLinkStack*(bool local)>& link_of,
                                     const std::vector<std::string>& meeting_lines, const DateTime& now,
                                     int within_minutes) {
  OddsRefreshRound round;
  const std::vector<std::string> keys = RacesNearDeadline(meeting_lines, now, within_minutes);
  // When another job holds the runner, Run returns false without calling the lambda, so the round
  // comes back empty with skipped set. Because the refresh runs as this job, cancel_requested sees
  // a cancel of this round.
  round.skipped = !jobs.Run(kOddsRefreshJob, [&] { round = RefreshOdds(jobs, s, link_of, keys); });
  return round;
}

}  // namespace turfline
