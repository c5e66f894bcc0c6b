// meetings and tqv: the web fetches from the command line.
#include "acquisition/IndexValues.h"
#include "acquisition/MeetingList.h"
#include "app/cli/CliCommand.h"
#include "app/cli/CliEnvironment.h"
#include "database/ReadStructure.h"
#include "foundation/ResultCodes.h"
#include "race/Race.h"
#include "race/RaceIndexValues.h"

namespace turfline::cli {
namespace {

// Each call builds a fresh bundle from the same environment's config, file system, dialogs, log
// and clock, for the fetchers of both commands.
WebServices Services(CliEnvironment& env) {
  return WebServices{env.config(), env.fs(), env.dialogs(), env.log(), env.clock()};
}

// The start-up's meeting list: fetched when the endpoint answers, else the stored file.
int Meetings(CliRun& run) {
  CliEnvironment env(run.home());
  TMeetingList meetings(Services(env));
  // Load is told whether the endpoint answered, and the source it returns says where the lines
  // came from.
  const MeetingSource source = meetings.Load(meetings.IsConnected());

  Json& out = run.answer;
  out["result"] = 0;
  // Any source other than kFetched or kStored is reported as "none".
  out["source"] = source == MeetingSource::kFetched  ? "fetched"
                  : source == MeetingSource::kStored ? "stored"
                                                     : "none";
  out["lines"] = Json::array();
  for (const std::string& text : meetings.lines()) {
    const MeetingLine line = DecodeMeetingLine(text);
    char course[3];
    // The course is zero-padded to two digits, so course 5 becomes "05"; the three-byte buffer
    // holds two digits and the terminator, so snprintf cuts a course above 99 to its first two
    // digits.
    std::snprintf(course, sizeof course, "%02d", line.course);
    out["lines"].push_back({{"date", line.date},
                            {"course", course},
                            {"race", line.race},
                            {"start", line.start},
                            {"runners", line.runners}});
  }
  const MeetingFlags& flags = meetings.flags();
  out["flags"] = {{"central_today", flags.central_today},
                  {"local_today", flags.local_today},
                  {"central_tomorrow", flags.central_tomorrow},
                  {"local_tomorrow", flags.local_tomorrow}};
  // The answer is a success whatever the source, so an empty list marked "none" still exits 0.
  return 0;
}

// The parser writes into these fields before Tqv runs with them.
struct TqvOptions {
  std::string date, course;
  int race = 0;
};

// The race card's index values of one race: the race from the database, the values from the stored
// day file, fetched first when the rules say so.
int Tqv(CliRun& run, const TqvOptions& options) {
  CliEnvironment env(run.home());
  TReadStructure reader(run.home(), env.fs(), env.log(), env.config());
  // No race can be read until every index is open; the message names the data folder that was
  // tried.
  if (int code = reader.OpenAll(); code != result::kOk)
    return run.Fail(code, "cannot open the indexes under " + reader.DataPath(""));
  TRace race(reader, env.dialogs());
  race.SetRaceKey(options.course, options.race, *ParseYmd(options.date));
  if (int code = race.LoadRaceInfoFromText(); code != result::kOk)
    return run.Fail(code, "cannot read the race (see the error log)");
  // A header with no registered runners means no such race was found, and it is reported as
  // kNothing with the key the user gave.
  if (race.header.registered == 0)
    return run.Fail(result::kNothing,
                    "no race " + options.date + " " + options.course + " " + std::to_string(options.race));
  // This holds the result code of loading the runners. The indexes are closed before that code is
  // checked, so they are released on both paths.
  const int runners = race.LoadDenmaInfoFromText();
  reader.CloseAll();
  if (runners != result::kOk)
    return run.Fail(runners, "cannot read the runners of the race");

  TIndexValues values(Services(env));
  values.FetchIndexServerAddress();
  LoadRaceIndexValues(values, race);
  // Without a line for the race there are no values to show, so nothing is reported.
  if (!values.race_line())
    return run.Fail(result::kNothing, "no index values for the race");

  Json& out = run.answer;
  out["result"] = 0;
  out["source"] = values.fetched() ? "fetched" : "stored";
  out["values"] = Json::array();
  // Horses are numbered from 1 and the runners are indexed by horse number. The bound keeps the
  // index within kRaceHorses however many runners are registered.
  for (int horse = 1; horse <= std::min<int>(race.header.registered, kRaceHorses); ++horse) {
    const MemberInfo& runner = race.runners[static_cast<size_t>(horse)];
    // Only runners with scratch_state 0 are listed, so the horse numbers in values can have gaps.
    if (runner.scratch_state == 0)
      out["values"].push_back({{"horse", horse}, {"value", static_cast<int>(runner.index_value)}});
  }
  out["percent"] = values.race_line()->percent;
  return 0;
}

void AddWebCommands(CliRegistry& cli) {
  cli.Add("meetings",
          "the meeting list and its flags: fetched when the endpoint answers, else the stored file",
          [](CliRun& run) { return Meetings(run); });

  // The options object is shared between the parser, which fills it through the references given
  // below, and the command lambda, which keeps it alive after this function returns.
  auto options = std::make_shared<TqvOptions>();
  CLI::App& tqv = cli.Add("tqv", "the index values of one race, fetched when they may have changed",
                          [options](CliRun& run) { return Tqv(run, *options); });
  // All three values are required, so leaving any out is caught by the parser as a usage fault
  // before Tqv runs.
  AddDateValue(tqv, "date", options->date, "race date yyyymmdd")->required();
  AddCourseValue(tqv, "course", options->course, "course code CC")->required();
  AddRaceValue(tqv, "race", options->race, "race number RR")->required();
}

// The registrar is built during static initialisation, holding AddWebCommands.
const CliRoomRegistrar web_commands(AddWebCommands);

}  // namespace
}  // namespace turfline::cli
