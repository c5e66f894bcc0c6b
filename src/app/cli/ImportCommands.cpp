// import central|local: the stored-data import windows from the command line.
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "app/cli/CliCommand.h"
#include "app/cli/CliEnvironment.h"
#include "app/cli/CliProgress.h"
#include "app/cli/ConsoleImportSink.h"
#include "foundation/ResultCodes.h"
#include "platform/DataLink.h"
#include "workstation/LinkStack.h"
#include "workstation/OddsRefresh.h"

namespace turfline::cli {
namespace {

// The position fixes each name's box: index 0 RACE through index 4 RCOV. Index i is
// choices.kobetsu[i], and the first four are also the set-up boxes.
constexpr const char* kSpecs[kBoxCount] = {"RACE", "DIFF", "BLOD", "SLOP", "RCOV"};

// Zero for kind, year and month, and an empty specs or from, mean the value was not given, so the
// form's starting choice stays. poll_ms is 500 unless --poll-ms is given.
struct ImportOptions {
  std::string racing;
  int kind = 0;
  std::vector<std::string> specs;
  std::string from;
  int year = 0;
  int month = 0;
  bool setup_mode = false;
  bool no_odds = false;
  bool odds = false;
  int poll_ms = 500;
};

// True when the box's dataspec is named in --spec. For example, --spec RACE,SLOP chooses boxes 0
// and 3.
bool Chosen(const ImportOptions& options, int box) {
  return std::find(options.specs.begin(), options.specs.end(), kSpecs[box]) != options.specs.end();
}

// Opens the link and the indexes, builds a link stack reporting to the console, and starts from
// the form's own choices. Command-line options change those choices, and then the import runs. The
// stack is released so its tables are written out, and the odds history is then extended from the
// indexes as they stand afterwards.
int Import(CliRun& run, const ImportOptions& options) {
  const bool local = options.racing == "local";
  CliEnvironment env(run.home());
  TConfig& config = env.config();
  std::unique_ptr<IDataLink> link =
      CreateDataLink(env.fs(), local ? LocalLinkSettings(config) : CentralLinkSettings(config));
  // A null link ends the command, with the settings key of the chosen racing kind named in the
  // message.
  if (!link)
    return run.Fail(result::kFailed, std::string(local ? "LocalFeedFolder" : "CentralFeedFolder") +
                                         " does not name an existing feed folder");
  TReadStructure reader(run.home(), env.fs(), env.log(), config);
  if (int code = reader.OpenAll(); code != result::kOk)
    return run.Fail(code, "cannot open the indexes under " + reader.DataPath(""));
  env.log().SetShowDialogs(false);
  CliProgress progress = CliProgress::ForStderr();
  ConsoleImportSink sink(progress, options.poll_ms);
  auto stack = std::make_unique<TLinkStack>(
      local, std::move(link),
      LinkStackServices{config, env.log(), env.dialogs(), env.fs(), reader, sink, {}});
  TImportDriver& driver = stack->driver();

  // FormCreate gives the window's starting choices. Everything below only overrides what an option
  // actually supplies.
  ImportChoices choices = driver.FormCreate(0);
  choices.kind = static_cast<ShoriKubun>(options.kind);
  // The parser makes --odds and --no-odds exclude each other, so at most one of these applies.
  // With neither, the form's odds choice stays.
  if (options.no_odds)
    choices.not_get_odds = true;
  if (options.odds)
    choices.not_get_odds = false;
  if (choices.kind == ShoriKubun::kKobetsu) {
    for (int box = 0; box < kBoxCount; ++box) {
      auto& field = choices.kobetsu[static_cast<size_t>(box)];
      // With no --spec each box keeps its form tick. With --spec, exactly the named boxes are
      // ticked and the rest are cleared.
      if (!options.specs.empty())
        field.checked = Chosen(options, box);
      if (field.checked && !options.from.empty()) {
        // A --from of yyyymmddhhnnss splits into the date yyyymmdd and the time hhnnss.
        field.date = options.from.substr(0, 8);
        field.time = options.from.size() > 8 ? options.from.substr(8) : "000000";  // a day from its start
      }
    }
    choices.option_setup = options.setup_mode;
  } else if (choices.kind == ShoriKubun::kSetup) {
    // The set-up has four boxes only, so RCOV, at index 4, never ticks one.
    if (!options.specs.empty()) {
      for (int box = 0; box < 4; ++box)
        choices.setup[static_cast<size_t>(box)] = Chosen(options, box);
    }
    // The option ranges exclude zero (1900 to 2999 for the year, 1 to 12 for the month), so zero
    // here means not given.
    if (options.year != 0)
      choices.start_year = std::to_string(options.year);
    if (options.month != 0)
      choices.start_month = std::to_string(options.month);
  }
  const int code = driver.RunImport(choices);
  progress.Finish();
  driver.FormClose(choices);
  // The system error behind a failed write ("No space left on device"), named in the message.
  const std::string storage_error = stack->tables().storage_error();
  const bool refused_choice = driver.refused_choice().field != ImportChoiceField::kNone;
  const auto refused = driver.refused_records();
  const std::set<std::string> odds_races = stack->tables().TakeOddsRaces();
  stack.reset();  // the tables write out what they hold back
  // The races whose odds records came in join the odds history, read through the indexes as they are now.
  reader.CloseAll();
  std::error_code history_error;
  // History is appended only when some race received odds and the indexes reopen. If reopening
  // fails, the append is skipped with no error reported.
  if (!odds_races.empty() && reader.OpenAll() == result::kOk)
    history_error = AppendOddsSnapshots(odds_races, {reader, env.dialogs(), env.fs()});
  reader.CloseAll();
  // kRefused is not treated as a failure: it goes on to the full answer, with the code kept in
  // "result".
  if (code != result::kOk && code != result::kRefused) {
    // When the driver refused a form choice and a dialog was recorded, the last dialog's text is
    // the message, in place of a generic one.
    if (refused_choice && !env.dialogs().shown().empty()) {
      // The window's own box says what is wrong; it reaches stderr once, when the environment closes.
      run.answer = Json{{"result", code}, {"message", env.dialogs().shown().back().text}};
      return code;
    }
    // Fail's return value is kept and returned after the refused records are added to its answer.
    const int failed = run.Fail(code, "import ended with " + std::to_string(code) +
                                          (storage_error.empty() ? "" : ": " + storage_error));
    run.answer["refused"] = refused;
    return failed;
  }
  Json& out = run.answer;
  // -908: done, but records or delivered files were refused (listed in the error log).
  out["result"] = code;
  out["refused"] = refused;
  out["racing"] = options.racing;
  out["kind"] = options.kind;
  out["timestamps"] = Json::object();
  for (const char* spec : kSpecs) {
    std::string timestamp;
    // Local racing reads its last-read times through the NV getter. Only RACE and DIFF are
    // reported for it, the two dataspecs local racing offers.
    local ? config.GetLastReadTimeNV(spec, timestamp) : config.GetLastReadTime(spec, timestamp);
    if (!local || std::string(spec) == "RACE" || std::string(spec) == "DIFF")
      out["timestamps"][spec] = timestamp;
  }
  out["log"] = sink.log;
  // The number of races whose odds came in, whether or not the history append then succeeded.
  out["odds_snapshots"] = odds_races.size();
  if (history_error)
    out["history_error"] = history_error.message();
  return 0;
}

void AddImportCommands(CliRegistry& cli) {
  // One options object is shared by the command's lambda and every option binding below.
  auto options = std::make_shared<ImportOptions>();
  CLI::App& import = cli.Add("import", "the stored-data import of one racing kind, as its import window does",
                             [options](CliRun& run) { return Import(run, *options); });
  import.add_option("racing", options->racing, "central (JRA) or local (NAR)")
      ->required()
      ->check(CLI::IsMember({"central", "local"}));
  import
      .add_option(
          "--kind", options->kind,
          "0 差分: update from the last-read timestamps; 1 個別設定: the chosen dataspecs from a time; "
          "2 セットアップ: set-up from a year and month")
      ->required()
      ->transform(WholeNumber(0, 2));
  import
      .add_option(
          "--spec", options->specs,
          "dataspecs to import, comma-separated: RACE, DIFF, BLOD, SLOP, RCOV (kinds 1 and 2; local racing "
          "offers RACE and DIFF; default: the window's ticks)")
      ->delimiter(',')
      ->check(CLI::IsMember({"RACE", "DIFF", "BLOD", "SLOP", "RCOV"}))
      ->type_name("SPEC,...");
  AddTimestampValue(import, "--from", options->from, "kind 1: import what was delivered from this time on");
  import.add_option("--year", options->year, "kind 2: the set-up's first year")
      ->transform(WholeNumber(1900, 2999));
  import.add_option("--month", options->month, "kind 2: the set-up's first month")
      ->transform(WholeNumber(1, 12));
  import.add_flag("--setup-mode", options->setup_mode, "kind 1: セットアップ・モード (central racing)");
  // The pointer is kept so --odds can be declared as excluding it.
  CLI::Option* no_odds = import.add_flag("--no-odds", options->no_odds, "leave odds out of the import");
  import.add_flag("--odds", options->odds, "take odds with the import")->excludes(no_odds);
  import
      .add_option("--poll-ms", options->poll_ms, "longest wait between the link's status polls (default 500)")
      ->transform(WholeNumber(0, 60000));
}

// A namespace-scope registrar, constructed with AddImportCommands during static initialisation.
const CliRoomRegistrar import_commands(AddImportCommands);

}  // namespace
}  // namespace turfline::cli
