#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "database/ReadStructure.h"
#include "foundation/DateTime.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"
#include "workstation/JobRunner.h"
#include "workstation/LinkStack.h"

// The odds history fed by every odds fetch: the snapshots of the races whose odds a link's passes
// changed (a card's fetch, an import's odds records), and the automatic refresh, a job that fetches the
// odds of the races close to their deadline every few minutes so that a series builds without clicks.
namespace turfline {

// The races of a day's meeting lines (date, course, race number, start "hhmm", …) whose voting closes
// after now and at most within_minutes later, as race keys in the lines' order.
std::vector<std::string> RacesNearDeadline(const std::vector<std::string>& meeting_lines, const DateTime& now,
                                           int within_minutes);

struct OddsSnapshotServices {
  TReadStructure& reader;  // indexes open
  IUserDialogs& dialogs;
  IFileSystem& fs;
};

// Appends a snapshot of each race (race keys; after a link's passes: its tables' TakeOddsRaces), its odds
// read back from the day files. The first error; the other races are still appended.
std::error_code AppendOddsSnapshots(const std::set<std::string>& race_keys, OddsSnapshotServices services);

// After a link's passes (a card's fetch, an import, the start-up's or the refresh's real-time fetch): the
// races whose odds they brought (the link's tables' TakeOddsRaces) appended to the history, their odds read
// back from the day files. The one road every odds fetch takes into the history; the first error.
std::error_code AppendSnapshotsOfFetch(TLinkStack& stack, OddsSnapshotServices services);

struct RefreshedRace {
  std::string race_key;
  int result = 0;  // of the fetch; -901 when the final odds are in already
};
struct OddsRefreshRound {
  bool skipped = false;  // another job ran: nothing was fetched
  std::vector<RefreshedRace> races;
  std::error_code history_error;  // the first append that failed
};

// The job a refresh round runs as.
inline constexpr const char* kOddsRefreshJob = "オッズ自動更新";

// The work of one round of the automatic refresh, once its job runs: the odds of each race (race keys, see
// RacesNearDeadline) fetched silently through its racing's link (link_of: null when the kind has no link)
// and appended to the history. A cancel request of the job stops the round between two races: the race
// being fetched is still appended. May run off the window thread; nothing throws.
OddsRefreshRound RefreshOdds(const TJobRunner& jobs, OddsSnapshotServices services,
                             const std::function<TLinkStack*(bool local)>& link_of,
                             const std::vector<std::string>& race_keys);

// One round as the job kOddsRefreshJob on the caller's thread: the races near their deadline refreshed.
// Skipped, not queued, while another job runs.
OddsRefreshRound RunOddsRefreshRound(TJobRunner& jobs, OddsSnapshotServices services,
                                     const std::function<TLinkStack*(bool local)>& link_of,
                                     const std::vector<std::string>& meeting_lines, const DateTime& now,
                                     int within_minutes);

}  // namespace turfline
