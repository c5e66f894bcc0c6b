// rebuild-index and races: the local race database from the command line.
#include <algorithm>
#include <iostream>

#include "app/cli/CliCommand.h"
#include "app/cli/CliEnvironment.h"
#include "database/MakeIndex.h"
#include "database/ReadStructure.h"
#include "database/RecordFormats.h"
#include "foundation/DateTime.h"
#include "foundation/ResultCodes.h"

namespace turfline::cli {
namespace {

namespace rf = records;

struct IndexReport {
  const char* name;
  IndexKind kind;
  int line_length;
  bool TConfig::*flag;
};

constexpr IndexReport kIndexes[] = {
    {"RA", IndexKind::kRA, kRaceIndexLine, &TConfig::RAImportFlg},
    {"SE", IndexKind::kSE, kRunnerIndexLine, &TConfig::SEImportFlg},
    {"SD", IndexKind::kSD, kRunnerIndexLine, &TConfig::SDImportFlg},
    {"HR", IndexKind::kHR, kRaceIndexLine, &TConfig::HRImportFlg},
    {"UM", IndexKind::kUM, kHorseIndexLine, &TConfig::UMImportFlg},
};

// The rebuild window's two choices; with neither option both are ticked, as when the window opens.
int RebuildIndex(CliContext& context, JsonWriter& out) {
  CliOptions options(context.args, {"race", "diff"});
  IndexRemakeChoices choices;
  if (options.Has("race") || options.Has("diff")) {
    choices.race = options.Has("race");
    choices.diff = options.Has("diff");
  }
  CliEnvironment env(context.home);
  TReadStructure reader(context.home, env.fs(), env.log(), env.config());
  if (int code = reader.OpenAll(); code != result::kOk)
    return Fail(out, code, "cannot open the indexes under " + reader.DataPath(""));
  TMakeIndex builder(reader);
  RecordingProgressSink sink;
  CancelFlag never;
  const int code = ExecIndexRemake(choices, env.config(), builder, sink, never);
  const int closed = reader.CloseAll();  // saves the record counters the rebuild counted
  // The flags left set say which rebuilds are still to do; they must survive until the next run.
  if (!env.config().SaveSettings())
    return Fail(out, result::kFailed, "cannot write " + env.config().SettingsPath());
  if (code != result::kOk)
    return Fail(out, code, "index rebuild failed (see the error log)");
  if (closed != result::kOk)
    return Fail(out, closed, "cannot save the record counters under " + reader.DataPath(""));

  out.BeginObject().Field("result", 0).Field("race", choices.race).Field("diff", choices.diff);
  out.Key("indexes").BeginArray();
  for (const IndexReport& index : kIndexes) {
    uint64_t size = 0;
    const bool exists = !env.fs().FileSize(reader.IndexPath(index.kind), size);
    out.BeginObject()
        .Field("index", index.name)
        .Field("lines", exists ? static_cast<int64_t>(size / static_cast<uint64_t>(index.line_length)) : 0)
        .Field("pending", env.config().*index.flag)
        .EndObject();
  }
  out.EndArray();
  out.Key("log").BeginArray();
  for (const std::string& line : sink.log())
    out.String(line);
  out.EndArray().EndObject();
  return 0;
}

// The day's races from the race index, in key order (course, then race number). Opens only the race
// index and RA.DAT, so a look at the races writes nothing.
int Races(CliContext& context, JsonWriter& out) {
  CliOptions options(context.args);
  if (options.positional().size() != 1 || options.positional()[0].size() != 8 ||
      !ParseYmd(options.positional()[0]).has_value())
    return Fail(out, result::kFailed, "usage: races yyyymmdd");
  const std::string date = options.positional()[0];
  CliEnvironment env(context.home);
  TReadStructure reader(context.home, env.fs(), env.log(), env.config());
  if (int code = reader.OpenRAIndex(); code != result::kOk)
    return Fail(out, code, "cannot open " + reader.IndexPath(IndexKind::kRA));
  reader.ListRacesOfDay(date);
  std::vector<int64_t> numbers = reader.race_list();
  std::reverse(numbers.begin(), numbers.end());
  if (!numbers.empty() && reader.OpenRAFile() != result::kOk)
    return Fail(out, result::kNothing, "missing " + reader.DataPath("RA/RA.DAT"));

  out.BeginObject().Field("result", 0).Field("date", date);
  out.Key("races").BeginArray();
  std::string record;
  for (int64_t number : numbers) {
    if (reader.ReadRARecord(number, record) != result::kOk) {
      std::cerr << "record " << number << " of RA.DAT is missing\n";
      continue;
    }
    const rf::RecordView race(record);
    out.BeginObject()
        .Field("record", number)
        .Field("course", race.Text(rf::common::kCourse))
        .Field("race", race.NumberOr(rf::common::kRaceNumber, 0))
        .Field("kind", std::string_view(&record[rf::common::kDataKind.offset], 1))
        .Field("name", race.TextUtf8(rf::ra::kRaceName))
        .Field("start", race.Text(rf::ra::kStartTime))
        .Field("distance", race.NumberOr(rf::ra::kDistance, 0))
        .Field("registered", race.NumberOr(rf::ra::kRegisteredRunners, 0))
        .Field("starters", race.NumberOr(rf::ra::kStarters, 0))
        .EndObject();
  }
  out.EndArray().EndObject();
  reader.CloseRAFile();
  reader.CloseRAIndex();
  return 0;
}

CliCommandRegistrar rebuild_index_command(
    "rebuild-index",
    "rebuild-index [--race] [--diff]  rebuild the indexes (race/runner/payout, horse master)", RebuildIndex);
CliCommandRegistrar races_command("races", "races yyyymmdd            the day's races from the race index",
                                  Races);

}  // namespace
}  // namespace turfline::cli
