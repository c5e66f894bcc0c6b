#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/ReadStructure.h"
#include "foundation/Config.h"
#include "foundation/DateTime.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"
#include "race/Race.h"

// The day dashboard: every central and local race of one day in post-time order with where it stands
// (card, odds, value, the user's money on it, results and their profit), the race whose voting closes
// next, and the scratches and jockey changes that touch the user's tickets. Built only from what is stored
// (race, odds and payout records, the flash files, the odds history, the ticket lines under TohyoLog): it
// fetches nothing and writes nothing, so it can be rebuilt whenever the window likes.
namespace turfline {

// A scratch or jockey change of one runner and the user's tickets on the race that include it.
struct RunnerChange {
  enum class Kind { kScratch, kJockey };
  Kind kind = Kind::kScratch;
  int horse = 0;
  std::string jockey;                // the jockey after a change
  std::vector<std::string> tickets;  // TicketText of each ticket the runner is in
};

struct DashboardRace {
  std::string race_key;  // yyyymmdd + course + race number "%.2d"
  std::string course;    // two digits
  std::string course_name;
  int race_number = 0;
  std::string post_time;              // "hhmm" of the race record
  std::optional<DateTime> deadline;   // none without a valid post time
  long long seconds_to_deadline = 0;  // from now; 0 or below once voting closed
  std::string countdown;       // "締切12分前", "締切40秒前", "投票締切"; empty on a later day
  bool card_in = false;        // the runners are stored
  int runners = 0;             // registered
  std::string odds_time;       // "hh:mm" of the odds held; empty without odds
  bool final_odds = false;     // the odds held are the final ones
  std::optional<int> ev_rows;  // combinations at or above the threshold; none: no valuation
  int tickets = 0;             // the user's ticket lines on the race
  int64_t voted_yen = 0;       // what they cost
  bool results_in = false;
  std::optional<int64_t> profit;      // payouts + refunds − cost of the judged tickets
  std::vector<RunnerChange> changes;  // scratches and jockey changes, by horse number

  bool closed() const { return deadline && seconds_to_deadline <= 0; }
  // Some change touches one of the user's tickets.
  bool flagged() const;
};

struct DayDashboard {
  std::string date;  // yyyymmdd
  DateTime now;
  double ev_threshold = 1;  // expected value per yen at which a combination counts
  std::vector<DashboardRace> races;
  int next_to_close = -1;  // index into races of the first race still open; -1: none

  // The race of a key; null when the day has none.
  const DashboardRace* Find(std::string_view race_key) const;
};

struct DashboardServices {
  std::string home;        // the program folder (TohyoLog, Sokuho, Data)
  TReadStructure& reader;  // indexes open
  IUserDialogs& dialogs;
  IFileSystem& fs;
  const TConfig& config;  // the value model and its threshold (ValueMarkEv)
};

// The dashboard of day at now: the races of the day's race records (a race the database lacks has
// nothing to show), as the race list lists them. Nothing throws.
DayDashboard BuildDayDashboard(const DashboardServices& services, const DateTime& day, const DateTime& now);

// How a change reads: "取消 4", "騎手変更 2 (川田将)".
std::string ChangeText(const RunnerChange& change);
// The changes one a line, each with the tickets it touches: "取消 4: 馬連 BOX 1,4,6 / 単勝  4".
std::string TicketFlagText(const std::vector<RunnerChange>& changes);

// The scratches and jockey changes of a loaded race (its flash data laid over) that touch the user's
// tickets on it (home: the program folder). Reads only.
std::vector<RunnerChange> TicketFlagsOf(const TRace& race, IFileSystem& fs, const std::string& home);

}  // namespace turfline
