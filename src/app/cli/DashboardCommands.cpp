// dashboard: every race of a day with where it stands, from the stored files.
#include <memory>
#include <optional>
#include <string>

#include "app/cli/CliCommand.h"
#include "app/cli/CliEnvironment.h"
#include "database/ReadStructure.h"
#include "foundation/ResultCodes.h"
#include "workstation/DayDashboard.h"

namespace turfline::cli {
namespace {

// The registration lambda shares this object by pointer; CLI11 fills it while parsing, before the
// body reads it.
struct DashboardOptions {
  std::string date;
  std::string now;  // yyyymmddhhnnss; the clock's
};

// An empty optional becomes JSON null rather than a missing field, so every race answer has the
// same keys.
template <class T>
Json OrNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// The caller passes next, since only it knows which race index is next to close.
Json RaceAnswer(const DashboardRace& race, bool next) {
  Json changes = Json::array();
  for (const RunnerChange& change : race.changes) {
    // Only two kinds are named: any change that is not a scratch is labelled "jockey".
    Json entry = {{"kind", change.kind == RunnerChange::Kind::kScratch ? "scratch" : "jockey"},
                  {"horse", change.horse}};
    // Only jockey changes carry the new jockey; a scratch entry has kind, horse and tickets.
    if (change.kind == RunnerChange::Kind::kJockey)
      entry["jockey"] = change.jockey;
    entry["tickets"] = change.tickets;
    changes.push_back(std::move(entry));
  }
  // Without a deadline, both deadline and seconds_to_deadline are null; an empty odds time is also
  // null.
  return {{"race", race.race_key},
          {"course", race.course},
          {"course_name", race.course_name},
          {"race_number", race.race_number},
          {"post_time", race.post_time},
          {"deadline", race.deadline ? Json(FormatTimestamp(*race.deadline)) : Json(nullptr)},
          {"seconds_to_deadline", race.deadline ? Json(race.seconds_to_deadline) : Json(nullptr)},
          {"countdown", race.countdown},
          {"closed", race.closed()},
          {"next", next},
          {"card", race.card_in},
          {"runners", race.runners},
          {"odds_time", race.odds_time.empty() ? Json(nullptr) : Json(race.odds_time)},
          {"final_odds", race.final_odds},
          {"ev_rows", OrNull(race.ev_rows)},
          {"tickets", race.tickets},
          {"voted_yen", race.voted_yen},
          {"results", race.results_in},
          {"profit", OrNull(race.profit)},
          {"flagged", race.flagged()},
          {"changes", std::move(changes)}};
}

int Dashboard(CliRun& run, const DashboardOptions& o) {
  CliEnvironment env(run.home());
  env.log().SetShowDialogs(false);
  TReadStructure reader(run.home(), env.fs(), env.log(), env.config());
  // Every index must open before the board is built; the first failure ends the run with its code.
  if (int code = reader.OpenAll(); code != result::kOk)
    return run.Fail(code, "cannot open the indexes under " + reader.DataPath(""));
  // With --now, the countdowns count from that moment, and a bare day counts from its midnight;
  // otherwise they count from the clock.
  const DateTime now = TimestampValueOr(o.now, env.clock().Now());
  const DayDashboard board =
      BuildDayDashboard({run.home(), reader, env.dialogs(), env.fs(), env.config()}, *ParseYmd(o.date), now);
  Json& out = run.answer;
  out["result"] = 0;
  out["date"] = board.date;
  out["now"] = FormatTimestamp(board.now);
  out["ev_threshold"] = board.ev_threshold;
  // A negative next_to_close means no race is left to close, and next is then null.
  out["next"] = board.next_to_close >= 0
                    ? Json(board.races[static_cast<size_t>(board.next_to_close)].race_key)
                    : Json(nullptr);
  out["races"] = Json::array();
  for (size_t i = 0; i < board.races.size(); ++i)
    out["races"].push_back(RaceAnswer(board.races[i], static_cast<int>(i) == board.next_to_close));
  return 0;
}

void AddDashboardCommands(CliRegistry& cli) {
  auto options = std::make_shared<DashboardOptions>();
  CLI::App& command = cli.Add(
      "dashboard",
      "every central and local race of a day in post-time order: countdown, card, odds, value rows, the "
      "user's tickets, results and profit, the next race to close, scratches and jockey changes on the "
      "user's tickets; nothing is fetched",
      [options](CliRun& run) { return Dashboard(run, *options); });
  AddDateValue(command, "date", options->date, "race date yyyymmdd")->required();
  // Optional: without it, TimestampValueOr uses the clock's time.
  AddTimestampValue(command, "--now", options->now, "the moment the countdowns count from (default: now)");
}

// Constructed during static initialisation, so the dashboard command is in CliRooms() before main
// builds the parser.
const CliRoomRegistrar dashboard_commands(AddDashboardCommands);

}  // namespace
}  // namespace turfline::cli
