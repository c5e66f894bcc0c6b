// rebuild-index and races: the local race database from the command line.
#include <algorithm>
#include <iostream>

#include "app/cli/CliCommand.h"
#include "app/cli/CliEnvironment.h"
#include "app/cli/CliProgress.h"
#include "database/MakeIndex.h"
#include "database/ReadStructure.h"
#include "database/RecordFormats.h"
#include "foundation/ResultCodes.h"

namespace turfline::cli {
namespace {

namespace rf = records;

// Pairs an index with its line length and with the settings flag that says its rebuild is still
// pending; the answer reads that flag through the member pointer.
struct IndexReport {
  const char* name;
  IndexKind kind;
  int line_length;
  bool TConfig::*flag;
};

// The answer lists these five indexes in this order.
constexpr IndexReport kIndexes[] = {
    {"RA", IndexKind::kRA, kRaceIndexLine, &TConfig::RAImportFlg},
    {"SE", IndexKind::kSE, kRunnerIndexLine, &TConfig::SEImportFlg},
    {"SD", IndexKind::kSD, kRunnerIndexLine, &TConfig::SDImportFlg},
    {"HR", IndexKind::kHR, kRaceIndexLine, &TConfig::HRImportFlg},
    {"UM", IndexKind::kUM, kHorseIndexLine, &TConfig::UMImportFlg},
};

struct RebuildOptions {
  bool race = false;
  bool diff = false;
};

// The rebuild window's two choices; with neither option both are ticked, as when the window opens.
int RebuildIndex(CliRun& run, const RebuildOptions& options) {
  IndexRemakeChoices choices;
  // With only --race, diff becomes false, so just the race indexes are rebuilt; with both or
  // neither, both are rebuilt.
  if (options.race || options.diff) {
    choices.race = options.race;
    choices.diff = options.diff;
  }
  CliEnvironment env(run.home());
  TReadStructure reader(run.home(), env.fs(), env.log(), env.config());
  if (int code = reader.OpenAll(); code != result::kOk)
    return run.Fail(code, "cannot open the indexes under " + reader.DataPath(""));
  TMakeIndex builder(reader);
  CliProgress progress = CliProgress::ForStderr();
  ConsoleProgressSink sink(progress);
  // The flag is never set here, so the rebuild always runs to its end.
  CancelFlag never;
  const int code = ExecIndexRemake(choices, env.config(), builder, sink, never);
  // The live line is ended before any later stderr message, so that message starts on a line of
  // its own.
  progress.Finish();
  const int closed = reader.CloseAll();  // saves the record counters the rebuild counted
  // The flags left set say which rebuilds are still to do; they must survive until the next run.
  if (!env.config().SaveSettings())
    return run.Fail(result::kFailed, "cannot write " + env.config().SettingsPath());
  // A failed rebuild is reported only after the flags are saved and the reader is closed. A
  // failure to write the settings takes precedence over both.
  if (code != result::kOk)
    return run.Fail(code, "index rebuild failed (see the error log)");
  if (closed != result::kOk)
    return run.Fail(closed, "cannot save the record counters under " + reader.DataPath(""));

  Json& out = run.answer;
  out["result"] = 0;
  out["race"] = choices.race;
  out["diff"] = choices.diff;
  out["indexes"] = Json::array();
  for (const IndexReport& index : kIndexes) {
    uint64_t size = 0;
    // FileSize gives a true value when it fails, so an index that cannot be sized counts as 0
    // lines. The line count drops a partial trailing line by integer division.
    const bool exists = !env.fs().FileSize(reader.IndexPath(index.kind), size);
    out["indexes"].push_back(
        {{"index", index.name},
         {"lines", exists ? static_cast<int64_t>(size / static_cast<uint64_t>(index.line_length)) : 0},
         {"pending", env.config().*index.flag}});
  }
  out["log"] = sink.log();
  return 0;
}

// The day's races from the race index, in key order (course, then race number). Opens only the race
// index and RA.DAT, so a look at the races writes nothing.
int Races(CliRun& run, const std::string& date) {
  CliEnvironment env(run.home());
  TReadStructure reader(run.home(), env.fs(), env.log(), env.config());
  if (int code = reader.OpenRAIndex(); code != result::kOk)
    return run.Fail(code, "cannot open " + reader.IndexPath(IndexKind::kRA));
  // ListRacesOfDay fills race_list; the list is reversed before the records are read, so the
  // answer's order is the reverse of race_list's.
  reader.ListRacesOfDay(date);
  std::vector<int64_t> numbers = reader.race_list();
  std::reverse(numbers.begin(), numbers.end());
  // RA.DAT is opened only when the day has races, so a day without races answers an empty list
  // even when the file is missing.
  if (!numbers.empty() && reader.OpenRAFile() != result::kOk)
    return run.Fail(result::kNothing, "missing " + reader.DataPath("RA/RA.DAT"));

  Json& out = run.answer;
  out["result"] = 0;
  out["date"] = date;
  out["races"] = Json::array();
  std::string record;
  for (int64_t number : numbers) {
    // A record that cannot be read is skipped with a note on stderr; the run still answers result
    // 0.
    if (reader.ReadRARecord(number, record) != result::kOk) {
      std::cerr << "record " << number << " of RA.DAT is missing\n";
      continue;
    }
    const rf::RecordView race(record);
    Json line = Json::object();
    line["record"] = number;
    line["course"] = race.Text(rf::common::kCourse);
    // A race number that does not parse gives 0, as do the distance and runner counts below.
    line["race"] = race.NumberOr(rf::common::kRaceNumber, 0);
    // The kind is the single raw character at the data-kind offset, taken from the record text
    // rather than through the view.
    line["kind"] = std::string(1, record[rf::common::kDataKind.offset]);
    line["name"] = race.TextUtf8(rf::ra::kRaceName);
    line["start"] = race.Text(rf::ra::kStartTime);
    line["distance"] = race.NumberOr(rf::ra::kDistance, 0);
    line["registered"] = race.NumberOr(rf::ra::kRegisteredRunners, 0);
    line["starters"] = race.NumberOr(rf::ra::kStarters, 0);
    out["races"].push_back(std::move(line));
  }
  reader.CloseRAFile();
  reader.CloseRAIndex();
  return 0;
}

void AddDatabaseCommands(CliRegistry& cli) {
  // The shared pointer keeps the options alive after this function returns, since the lambda holds
  // a copy.
  auto options = std::make_shared<RebuildOptions>();
  CLI::App& rebuild = cli.Add("rebuild-index", "rebuild the indexes, as the index rebuild window does",
                              [options](CliRun& run) { return RebuildIndex(run, *options); });
  rebuild.add_flag("--race", options->race,
                   "rebuild the race, runner and payout indexes (RA, SE, SD, HR); neither option: both");
  rebuild.add_flag("--diff", options->diff, "rebuild the horse-master index (UM); neither option: both");

  // The date lives behind a shared pointer so the parser can write it and the lambda can read it
  // after this function returns.
  auto date = std::make_shared<std::string>();
  CLI::App& races = cli.Add("races", "the day's races from the race index, by course and race number",
                            [date](CliRun& run) { return Races(run, *date); });
  AddDateValue(races, "date", *date, "race date yyyymmdd");
}

const CliRoomRegistrar database_commands(AddDatabaseCommands);

}  // namespace
}  // namespace turfline::cli
