// card, payout, realtime and odds-fetch: one race of the database with its odds, payouts and flash data.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "acquisition/ImportDriver.h"
#include "acquisition/RealtimeFetch.h"
#include "acquisition/RecordTables.h"
#include "app/cli/CliCommand.h"
#include "app/cli/CliEnvironment.h"
#include "app/cli/ConsoleImportSink.h"
#include "app/cli/ValueFields.h"
#include "database/ReadStructure.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "platform/DataLink.h"
#include "race/Haito.h"
#include "race/OddsHistory.h"
#include "race/Race.h"
#include "workstation/LinkStack.h"

namespace turfline::cli {
namespace {

// Shared by card, payout and odds-fetch. Only card binds the value options, and payout reads only
// the race key.
struct RaceOptions {
  std::string date;
  std::string course;
  int race = 0;
  std::string odds;  // "real", "predicted" or empty (the setting DisplayOddsKubun)
  ValueOptions value;
};

// Odds of a cell as a decimal number, null when there are none.
Json OddsValue(int32_t tenths) {
  return tenths > 0 ? Json(tenths / 10.0) : Json(nullptr);
}
// Zero or below becomes null; for example, a composite of 0 answers null.
Json Positive(double value) {
  return value > 0 ? Json(value) : Json(nullptr);
}

// The database and the race object of one command.
struct RaceSession {
  // env is declared before reader, so it is built first, and the reader's initialiser can use its
  // fs, log and config.
  explicit RaceSession(CliRun& run) : env(run.home()), reader(run.home(), env.fs(), env.log(), env.config()) {
    env.log().SetShowDialogs(false);
  }
  CliEnvironment env;
  TReadStructure reader;
  // Null until LoadRace has opened the indexes.
  std::unique_ptr<TRace> race;
};

// Loads the race as the race card does: header, runners, flash data, odds (mode 0 real, 1 predicted).
// The odds answer is kept in odds_result (-902: none yet).
int LoadRace(CliRun& run, RaceSession& s, const RaceOptions& o, int mode, int& odds_result) {
  if (int code = s.reader.OpenAll(); code != result::kOk)
    return run.Fail(code, "cannot open the indexes under " + s.reader.DataPath(""));
  // The race is created only after the indexes open, because it reads through the reader.
  s.race = std::make_unique<TRace>(s.reader, s.env.dialogs());
  TRace& race = *s.race;
  race.SetRaceKey(o.course, o.race, *ParseYmd(o.date));
  if (int code = race.LoadRaceInfoFromText(); code != result::kOk)
    return run.Fail(code, "cannot read the race file " + s.reader.DataPath("RA/RA.DAT"));
  // No registered runners together with a blank data category is taken to mean no record for the
  // key.
  if (race.header.registered == 0 && race.header.data_category == ' ')
    return run.Fail(result::kNothing, "no race " + race.RaceKey() + " in the database");
  // Frames are assigned from the registered count before the runner text is read.
  race.AssignFramesByCount(race.header.registered);
  race.LoadDenmaInfoFromText();  // a race card shows what could be read
  // The weather flash and then the runner flash are applied over the stored text, so the card
  // shows flash values where there are any.
  race.ApplyWeatherFlash();
  race.ApplyRunnerFlash();
  HeaderTexts texts;
  race.ComposeHeaderTexts(texts);
  // The odds code is kept and not returned, so missing odds leave the card with null odds rather
  // than failing the command.
  odds_result = race.RefreshOdds(mode);
  return result::kOk;
}

// With no --odds, a DisplayOddsKubun of 1 gives predicted (1), and any other value gives real (0).
// With --odds, only "predicted" gives 1.
int ModeOf(RaceSession& s, const RaceOptions& o) {
  if (o.odds.empty())
    return s.env.config().DisplayOddsKubun == 1 ? 1 : 0;
  return o.odds == "predicted" ? 1 : 0;
}

// The card's answer. With odds loaded, the predicted odds are computed after the real ones are read, so
// both can be shown; "odds" follows the mode.
void AnswerCard(CliRun& run, TRace& race, int mode, int odds_result) {
  const RaceHeader& h = race.header;
  // Capped at kRaceHorses, because the arrays are indexed by horse number from 1 and hold
  // kRaceHorses + 1 slots.
  const int registered = std::min<int>(h.registered, kRaceHorses);
  const bool odds = odds_result == result::kOk;
  struct RunnerOdds {
    Json win, place;
  };
  std::array<RunnerOdds, kRaceHorses + 1> real, predicted;
  // Copies each horse's win odds and place range from the cells as they stand at the time of the
  // call.
  const auto take = [&](std::array<RunnerOdds, kRaceHorses + 1>& into) {
    for (int horse = 1; horse <= registered; ++horse) {
      const OddsCell& win = *race.Cell(kTansho, horse);
      const OddsCell& place = *race.Cell(kFukusho, horse);
      into[static_cast<size_t>(horse)] = {
          OddsValue(win.odds),
          place.odds > 0 ? Json::array({place.lowest / 10.0, place.highest / 10.0}) : Json(nullptr)};
    }
  };
  // In real mode the real cells are copied before ComputePredictedOdds changes the tables. In
  // predicted mode the cells already hold predicted odds, so real gets the same values. Without
  // odds, both arrays keep their default Json values.
  if (odds) {
    if (mode == 0) {
      take(real);
      race.ComputePredictedOdds();
      take(predicted);
    } else {
      take(predicted);
      real = predicted;
    }
  }

  Json& out = run.answer;
  out["result"] = 0;
  Json& r = out["race"];
  r["date"] = FormatYmd(h.date);
  r["course"] = h.course;
  r["race"] = h.race_number;
  r["name"] = h.race_name;
  r["course_name"] = h.course_name;
  r["kind"] = std::string(1, h.data_category);
  r["distance"] = h.distance;
  r["track"] = h.track;
  r["start"] = h.post_time;
  r["registered"] = h.registered;
  r["starters"] = h.starters;
  r["active"] = h.active_runners;
  r["weather"] = h.weather_text;
  r["going"] = h.going_text;
  r["condition"] = h.condition_text;
  // Reported from the mode even when no odds were loaded.
  r["odds_mode"] = mode == 1 ? "predicted" : "real";
  r["odds_category"] = odds ? Json(std::string(1, race.odds_category)) : Json(nullptr);
  r["odds_time"] = odds ? Json(race.odds_time) : Json(nullptr);
  r["place_count"] = race.place_count;
  out["on_sale"] = Json::array();
  // Walks every bet type from kTansho to kSanrentan as consecutive ints.
  for (int type = kTansho; type <= kSanrentan; ++type) {
    if (race.IsBetTypeOnSale(type))
      out["on_sale"].push_back(type);
  }
  out["runners"] = Json::array();
  for (int horse = 1; horse <= registered; ++horse) {
    const MemberInfo& m = race.runners[static_cast<size_t>(horse)];
    const size_t at = static_cast<size_t>(horse);
    Json runner = Json::object();
    runner["horse"] = horse;
    runner["frame"] = m.frame;
    runner["name"] = m.horse_name;
    runner["scratched"] = m.scratch_state != 0;
    runner["sex_age"] = m.sex_age;
    runner["jockey"] = m.jockey_name;
    runner["jockey_changed"] = m.jockey_changed != 0;
    runner["weight"] = m.carried_weight;
    runner["body_weight"] = m.body_weight > 0 ? Json(m.body_weight) : Json(nullptr);
    runner["weight_change"] = m.weight_change;
    // "odds" follows the mode, while "predicted" below always shows the predicted array. In
    // predicted mode the two are the same.
    const RunnerOdds& shown = mode == 1 ? predicted[at] : real[at];
    runner["odds"] = {{"win", shown.win}, {"place", shown.place}};
    runner["popularity"] = odds && race.Cell(kTansho, horse)->popularity > 0
                               ? Json(race.Cell(kTansho, horse)->popularity)
                               : Json(nullptr);
    runner["composite"] = Positive(m.composite[kCompTansho]);
    runner["share"] = Positive(m.shares[kShareCombined]);
    runner["predicted"] = {{"win", predicted[at].win}, {"place", predicted[at].place}};
    // The key is present only for a positive finish position.
    if (m.finish_position > 0)
      runner["finish"] = m.finish_position;
    out["runners"].push_back(std::move(runner));
  }
}

// The race is loaded first, then the runners are valued, then the answer is built, and the values
// are merged into the runners only after those exist.
int Card(CliRun& run, const RaceOptions& o) {
  RaceSession s(run);
  const int mode = ModeOf(s, o);
  int odds_result = result::kNothing;
  if (int code = LoadRace(run, s, o, mode, odds_result); code != result::kOk)
    return code;
  // Valued before the answer, which puts the predicted odds into the tables.
  Json values;
  // RunnerValues runs only when the value options are on. A nonzero code is returned as it is,
  // with no further Fail here.
  if (int code = o.value.on ? RunnerValues(run, s.env, *s.race, o.value, mode, values) : 0; code != 0)
    return code;
  AnswerCard(run, *s.race, mode, odds_result);
  AttachRunnerValues(values, run.answer["runners"]);
  return 0;
}

int Payout(CliRun& run, const RaceOptions& o) {
  CliEnvironment env(run.home());
  env.log().SetShowDialogs(false);
  TReadStructure reader(run.home(), env.fs(), env.log(), env.config());
  // A payout needs only the HR index, so OpenAll is not used. The index is closed right after
  // ShowPayouts, before any failure is reported.
  if (int code = reader.OpenHRIndex(); code != result::kOk)
    return run.Fail(code, "cannot open " + reader.IndexPath(IndexKind::kHR));
  THaito haito;
  TSeisekiTable table;
  table.SetResultRace(o.course, o.race, *ParseYmd(o.date));
  const int code = table.ShowPayouts(haito, reader);
  reader.CloseHRIndex();
  if (code == result::kNothing)
    return run.Fail(code,
                    "no payout of race " + o.date + o.course + std::to_string(o.race) + " in the database");
  if (code != result::kOk)
    return run.Fail(code, "cannot read the payout (" + std::to_string(code) + ")");
  Json& out = run.answer;
  out["result"] = 0;
  out["payouts"] = Json::array();
  // Entries are answered in the table's own order.
  for (const PayoutEntry& entry : table.entries()) {
    out["payouts"].push_back({{"type", entry.bet_type},
                              {"combination", entry.combination},
                              {"amount", entry.amount},
                              {"popularity", entry.popularity}});
  }
  out["not_sold"] = Json::array();
  for (int type = kTansho; type <= kSanrentan; ++type) {
    if (table.not_sold(type))
      out["not_sold"].push_back(type);
  }
  return 0;
}

// A link's stack over the opened database, reporting on stderr.
struct FetchSession {
  // progress, sink and stack are declared in that order, so each exists before the next one's
  // initialiser uses it.
  FetchSession(RaceSession& s, bool local, std::unique_ptr<IDataLink> link)
      : sink(progress, 500),
        stack(std::make_unique<TLinkStack>(
            local, std::move(link),
            LinkStackServices{
                s.env.config(), s.env.log(), s.env.dialogs(), s.env.fs(), s.reader, sink, {}})) {}
  CliProgress progress = CliProgress::ForStderr();
  ConsoleImportSink sink;
  std::unique_ptr<TLinkStack> stack;  // reset to write out what its tables hold back
};

// On failure the answer is filled here and null is returned. Callers then return kFailed without
// calling Fail again, so this message stands.
std::unique_ptr<IDataLink> OpenLink(CliRun& run, RaceSession& s, bool local) {
  std::unique_ptr<IDataLink> link = CreateDataLink(
      s.env.fs(), local ? LocalLinkSettings(s.env.config()) : CentralLinkSettings(s.env.config()));
  if (!link) {
    run.Fail(result::kFailed,
             local ? "地方競馬ＤＡＴＡに登録する必要があります" : "JV-Linkがインストールされていません");
  }
  return link;
}

struct RealtimeOptions {
  std::string racing;
  std::string date;
};

// The link is opened before the indexes, and the day is fetched through a fetch session. The flash
// count and the error text are read while the stack lives, and then the stack and indexes are
// released. The date folder is listed last.
int Realtime(CliRun& run, const RealtimeOptions& o) {
  RaceSession s(run);
  const bool local = o.racing == "local";
  std::unique_ptr<IDataLink> link = OpenLink(run, s, local);
  if (!link)
    return result::kFailed;
  if (int code = s.reader.OpenAll(); code != result::kOk)
    return run.Fail(code, "cannot open the indexes under " + s.reader.DataPath(""));
  FetchSession f(s, local, std::move(link));
  const int code = f.stack->fetch().FetchMeetingDay(o.date, s.env.dialogs(), true);
  // Read before f.stack.reset(), because the tables belong to the stack.
  const size_t flash_records = f.stack->tables().realtime_list().size();
  // The driver's error text is asked for only on failure.
  const std::string error = code != result::kOk ? f.stack->driver().ErrorText(code) : std::string();
  const std::string folder = f.stack->fetch().DateFolder(o.date);
  f.stack.reset();
  s.reader.CloseAll();
  if (code != result::kOk)
    return run.Fail(code, "速報データを取得できませんでした\r\n\r\n内容 = " + error);
  Json& out = run.answer;
  out["result"] = 0;
  out["racing"] = o.racing;
  out["date"] = o.date;
  out["flash_records"] = flash_records;
  std::vector<std::string> files;
  // Listed after the stack is released, so files written out on release are included.
  ListFiles(s.env.fs(), folder, files);
  out["files"] = files;
  return 0;
}

int OddsFetch(CliRun& run, const RaceOptions& o) {
  RaceSession s(run);
  // A course code above 10 is taken as local racing: "05" gives central and "30" gives local.
  const bool local = std::stoi(o.course) > 10;
  std::unique_ptr<IDataLink> link = OpenLink(run, s, local);
  if (!link)
    return result::kFailed;
  const int mode = ModeOf(s, o);
  int odds_result = result::kNothing;
  // The race is loaded before the fetch, because the fetch needs its key and its odds category.
  if (int code = LoadRace(run, s, o, mode, odds_result); code != result::kOk)
    return code;
  int fetched = result::kOk;
  {
    FetchSession f(s, local, std::move(link));
    fetched =
        f.stack->fetch().FetchRaceOdds(s.race->RaceKey(), s.race->odds_category, s.env.dialogs(), false);
    const std::string error = f.stack->driver().ErrorText(fetched);
    f.stack.reset();  // the pass's odds reach the day file before the reload
    // kCancelled is not a failure. It skips the history append and the reload, so the card shows
    // the odds loaded earlier with "fetched" false.
    if (fetched != result::kOk && fetched != result::kCancelled)
      return run.Fail(fetched, (local ? "地方オッズデータを取得できませんでした\r\n\r\n内容 = "
                                      : "中央オッズデータを取得できませんでした\r\n\r\n内容 = ") +
                                   error);
  }
  std::error_code history_error;
  // After a successful fetch, the new odds join the history and the race's odds are reloaded in
  // the same mode.
  if (fetched == result::kOk) {
    TOddsHistory history(s.env.fs(), s.reader.DataPath(""));
    history_error = AppendFetchedOdds(*s.race, history);
    odds_result = s.race->RefreshOdds(mode);
  }
  AnswerCard(run, *s.race, mode, odds_result);
  run.answer["fetched"] = fetched == result::kOk;
  if (history_error)
    run.answer["history_error"] = history_error.message();
  return 0;
}

// The date, course and race positionals shared by card, payout and odds-fetch.
void AddRaceKey(CLI::App& command, RaceOptions& options) {
  AddDateValue(command, "date", options.date, "race date yyyymmdd")->required();
  AddCourseValue(command, "course", options.course, "course code CC")->required();
  AddRaceValue(command, "race", options.race, "race number RR")->required();
}

void AddOddsChoice(CLI::App& command, RaceOptions& options) {
  command
      .add_option("--odds", options.odds,
                  "real or predicted odds in the tables (default: the setting DisplayOddsKubun)")
      ->check(CLI::IsMember({"real", "predicted"}));
}

// Each command gets its own options object, so values parsed for one never reach another.
void AddRaceCommands(CliRegistry& cli) {
  auto card = std::make_shared<RaceOptions>();
  CLI::App& card_command =
      cli.Add("card", "the race card of one race: header, runners, odds and predicted odds",
              [card](CliRun& run) { return Card(run, *card); });
  AddRaceKey(card_command, *card);
  AddOddsChoice(card_command, *card);
  AddValueOptions(card_command, card->value, false);

  auto payout = std::make_shared<RaceOptions>();
  CLI::App& payout_command = cli.Add("payout", "the payouts of one race, as the results strip shows them",
                                     [payout](CliRun& run) { return Payout(run, *payout); });
  AddRaceKey(payout_command, *payout);

  auto realtime = std::make_shared<RealtimeOptions>();
  CLI::App& realtime_command = cli.Add(
      "realtime", "the meeting-day fetch of flash data (weights, scratches, jockeys, weather, results)",
      [realtime](CliRun& run) { return Realtime(run, *realtime); });
  realtime_command.add_option("racing", realtime->racing, "central (JRA) or local (NAR)")
      ->required()
      ->check(CLI::IsMember({"central", "local"}));
  AddDateValue(realtime_command, "date", realtime->date, "meeting date yyyymmdd")->required();

  auto odds = std::make_shared<RaceOptions>();
  CLI::App& odds_command = cli.Add("odds-fetch", "fetch the latest odds of one race and show its card",
                                   [odds](CliRun& run) { return OddsFetch(run, *odds); });
  AddRaceKey(odds_command, *odds);
  AddOddsChoice(odds_command, *odds);
}

// A namespace-scope registrar, constructed with AddRaceCommands during static initialisation.
const CliRoomRegistrar race_commands(AddRaceCommands);

}  // namespace
}  // namespace turfline::cli
