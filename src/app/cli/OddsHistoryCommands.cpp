// odds-history: the odds snapshots of one race, as every odds fetch recorded them; odds-refresh: one round
// of the automatic refresh that records them.
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/CliCommand.h"
#include "app/cli/CliEnvironment.h"
#include "app/cli/CliProgress.h"
#include "app/cli/ConsoleImportSink.h"
#include "database/RaceList.h"
#include "database/ReadStructure.h"
#include "foundation/FileSystem.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "platform/DataLink.h"
#include "race/OddsHistory.h"
#include "workstation/OddsRefresh.h"

namespace turfline::cli {
namespace {

// race is the race number and type is a bet type, kTansho unless --type is given. csv is an output
// path, and empty means no file is written.
struct OddsHistoryOptions {
  std::string date, course;
  int race = 0;
  int type = kTansho;
  std::string csv;
};

// Tenths to text with one decimal: 123 gives "12.3" and 50 gives "5.0". Zero or below, meaning no
// odds, gives an empty string, so the CSV field stays blank.
std::string Decimal(int32_t tenths) {
  return tenths > 0 ? std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) : "";
}
// The JSON form of the same rule: 123 gives 12.3, and zero or below gives null.
Json OddsValue(int32_t tenths) {
  return tenths > 0 ? Json(tenths / 10.0) : Json(nullptr);
}

int OddsHistory(CliRun& run, const OddsHistoryOptions& o) {
  CliEnvironment env(run.home());
  TReadStructure reader(run.home(), env.fs(), env.log(), env.config());
  TOddsHistory history(env.fs(), reader.DataPath(""));
  // Two digits and the terminator, so race 7 writes "07" and the key is the date, the course and
  // "07".
  char number[3];
  std::snprintf(number, sizeof number, "%02d", o.race);
  const std::string key = o.date + o.course + number;
  std::vector<OddsSnapshot> snapshots;
  // A read error fails with kFailed. A race with no recorded snapshots fails separately with
  // kNothing.
  if (std::error_code ec = history.Read(key, snapshots))
    return run.Fail(result::kFailed, "cannot read " + history.DayPath(key) + ": " + ec.message());
  if (snapshots.empty())
    return run.Fail(result::kNothing, "no odds snapshots of race " + key);

  // Place and wide cells hold three values for each combination (odds, low and high), and the
  // other types hold one, so at moves by step for each combination visited.
  const bool range = o.type == kFukusho || o.type == kWide;
  const size_t step = range ? 3 : 1;
  // Lines end in CRLF. The header has the low and high columns only for range types.
  std::string csv =
      range ? "time,category,combination,odds,low,high\r\n" : "time,category,combination,odds\r\n";
  Json& out = run.answer;
  out["result"] = 0;
  out["race"] = key;
  out["type"] = o.type;
  out["snapshots"] = Json::array();
  for (const OddsSnapshot& s : snapshots) {
    const std::vector<int32_t>& cells = s.cells[static_cast<size_t>(o.type)];
    Json odds = Json::array();
    size_t at = 0;
    // The visit stops adding entries once the next combination would run past the snapshot's
    // cells. Because at then stops advancing, every later combination is skipped too.
    ForEachOddsCombination(o.type, s.registered, [&](int a, int b, int c) {
      if (at + step > cells.size())
        return;
      // A combination with no text gives an empty string, so the entry is still written.
      const std::string text = CombinationText(o.type, a, b, c).value_or("");
      Json entry = {{"text", text}, {"odds", OddsValue(cells[at])}};
      std::string line = s.time + "," + std::string(1, s.category) + "," + text + "," + Decimal(cells[at]);
      if (range) {
        // The range is null when the low value is zero. Otherwise both low and high are given as
        // decimals.
        entry["range"] =
            cells[at + 1] > 0 ? Json::array({cells[at + 1] / 10.0, cells[at + 2] / 10.0}) : Json(nullptr);
        line += "," + Decimal(cells[at + 1]) + "," + Decimal(cells[at + 2]);
      }
      odds.push_back(std::move(entry));
      csv += line + "\r\n";
      at += step;
    });
    // Each snapshot carries the vote total of the chosen type along with its odds in combination
    // order.
    out["snapshots"].push_back({{"time", s.time},
                                {"category", std::string(1, s.category)},
                                {"votes", s.vote_totals[static_cast<size_t>(o.type)]},
                                {"odds", std::move(odds)}});
  }
  // The CSV is written only after every snapshot is built. A write failure turns the whole command
  // into a failure, even though the JSON was already made.
  if (!o.csv.empty()) {
    if (std::error_code ec = WriteFileAtomically(env.fs(), o.csv, csv))
      return run.Fail(result::kFailed, "cannot write " + o.csv + ": " + ec.message());
  }
  return 0;
}

// within of -1 means the setting applies. --within accepts 0 to 1440, so any value of zero or more
// came from the command line.
struct OddsRefreshOptions {
  std::string date;
  int within = -1;  // the setting OddsRefreshWithin
  std::string now;  // yyyymmddhhnnss; the clock's
};

int OddsRefresh(CliRun& run, const OddsRefreshOptions& o) {
  CliEnvironment env(run.home());
  env.log().SetShowDialogs(false);
  TReadStructure reader(run.home(), env.fs(), env.log(), env.config());
  if (int code = reader.OpenAll(); code != result::kOk)
    return run.Fail(code, "cannot open the indexes under " + reader.DataPath(""));
  // An empty --now falls back to the clock, as the option's help says.
  const DateTime now = TimestampValueOr(o.now, env.clock().Now());
  // A negative within takes OddsRefreshWithin from the settings.
  const int within = o.within >= 0 ? o.within : env.config().OddsRefreshWithin;
  CliProgress progress = CliProgress::ForStderr();
  ConsoleImportSink sink(progress, 500);
  // Slot 0 is central and slot 1 is local. link_of builds each stack on first request only, so a
  // round that needs one racing kind creates one stack. Both live until the function returns.
  std::array<std::unique_ptr<TLinkStack>, 2> stacks;
  const auto link_of = [&](bool local) -> TLinkStack* {
    std::unique_ptr<TLinkStack>& stack = stacks[local ? 1 : 0];
    if (!stack) {
      stack = TLinkStack::Create(
          local, LinkStackServices{env.config(), env.log(), env.dialogs(), env.fs(), reader, sink, {}});
    }
    return stack.get();
  };
  TJobRunner jobs;
  // The round takes the day's meeting lines from the database, the moment, and the window in
  // minutes.
  const OddsRefreshRound round =
      RunOddsRefreshRound(jobs, {reader, env.dialogs(), env.fs()}, link_of,
                          PastMeetingLines(reader, *ParseYmd(o.date)), now, within);
  Json& out = run.answer;
  out["result"] = 0;
  out["date"] = o.date;
  out["within"] = within;
  out["races"] = Json::array();
  for (const RefreshedRace& race : round.races)
    out["races"].push_back({{"race", race.race_key}, {"result", race.result}, {"fetched", race.result == 0}});
  if (round.history_error)
    out["history_error"] = round.history_error.message();
  return 0;
}

void AddOddsHistoryCommands(CliRegistry& cli) {
  auto options = std::make_shared<OddsHistoryOptions>();
  CLI::App& command =
      cli.Add("odds-history", "the odds snapshots of one race, one for every odds fetch, oldest first",
              [options](CliRun& run) { return OddsHistory(run, *options); });
  AddDateValue(command, "date", options->date, "race date yyyymmdd")->required();
  AddCourseValue(command, "course", options->course, "course code CC")->required();
  AddRaceValue(command, "race", options->race, "race number RR")->required();
  command.add_option("--type", options->type, BetTypeHelp() + " (default 1)")->transform(BetTypeValue());
  command.add_option("--csv", options->csv, "also write the odds as a CSV file");

  // Its own options object, separate from odds-history's.
  auto refresh = std::make_shared<OddsRefreshOptions>();
  CLI::App& refresh_command = cli.Add(
      "odds-refresh",
      "one round of the automatic odds refresh: the odds of the day's races whose voting closes within M "
      "minutes fetched and added to the odds history",
      [refresh](CliRun& run) { return OddsRefresh(run, *refresh); });
  AddDateValue(refresh_command, "date", refresh->date, "race date yyyymmdd")->required();
  refresh_command
      .add_option("--within", refresh->within,
                  "minutes before the deadline (default: the setting OddsRefreshWithin)")
      ->transform(WholeNumber(0, 24 * 60));
  AddTimestampValue(refresh_command, "--now", refresh->now, "the moment of the round (default: now)");
}

// A namespace-scope registrar, constructed with AddOddsHistoryCommands during static
// initialisation.
const CliRoomRegistrar odds_history_commands(AddOddsHistoryCommands);

}  // namespace
}  // namespace turfline::cli
