/*
 * Builds the value fields that --value adds to the combos and card answers. Each public function
 * first prepares one TValueModel through PrepareValueModel, which lays the command's --source,
 * --lambda2, --lambda3 and --stake over the configured ValueSettings. It then asks the model for a
 * RowValue per row or per runner and writes it into the output. AddValueOptions and
 * AddModelOptions register these options on a CLI11 command, so that the model options can be tied
 * to --value. Each valuing function returns 0 or the code of the run's failure, and it writes no
 * output until the model is ready.
 */
#include "app/cli/ValueFields.h"

#include <algorithm>

#include "app/cli/CliEnvironment.h"
#include "foundation/DateTime.h"
#include "foundation/ResultCodes.h"

namespace turfline::cli {
namespace {

// Turns a figure of 0 or below into JSON null, so a fair odds or break-even the model left empty
// shows as absent instead of as a number.
Json Positive(double value) {
  return value > 0 ? Json(value) : Json(nullptr);
}

// The model of the race for the options (the settings where an option is not given); 0 or the code of
// the failed run.
int PrepareValueModel(CliRun& run, CliEnvironment& env, TRace& race, const ValueOptions& options,
                      int odds_mode, TValueModel& model) {
  // Starts from the configuration; each option given on the command line replaces only its own
  // setting and leaves the others as configured.
  ValueSettings settings = ValueSettings::FromConfig(env.config());
  // Any text other than shares, index or marks falls to the win pool; AddModelOptions only lets
  // win, shares, index and marks through, so here the fallback means win.
  if (!options.source.empty())
    settings.source = options.source == "shares"  ? WinSource::kShares
                      : options.source == "index" ? WinSource::kIndex
                      : options.source == "marks" ? WinSource::kMarks
                                                  : WinSource::kWinPool;
  settings.lambda2 = options.lambda2.value_or(settings.lambda2);
  settings.lambda3 = options.lambda3.value_or(settings.lambda3);
  // Stakes are checked before any work on the race: 250 fails and 300 passes, and 0 passes because
  // 0 % 100 is 0.
  for (int64_t stake : options.stakes) {
    if (stake % 100 != 0)
      return run.UsageFail("--stake: " + std::to_string(stake) + " is not a multiple of 100 yen");
  }
  // Support shares are computed on the race itself before the model reads them; the argument is
  // true for a race that is not local.
  if (settings.source == WinSource::kShares)
    race.ComputeSupportShares(!race.IsLocal());
  // Stays empty unless the marks source is chosen, but its address is passed to Prepare in every
  // case.
  RaceMarks marks{};
  if (settings.source == WinSource::kMarks) {
    // Marks are looked up by the race's formatted date, its course and its race number; the
    // registered count goes to the loader with this key.
    const MarksRace key{FormatYmd(race.header.date), race.header.course, race.header.race_number};
    if (LoadMarks(env.fs(), env.home(), key, race.header.registered, marks) != result::kOk)
      return run.Fail(result::kFailed, "cannot read " + MarksFilePath(env.home(), key.date));
  }
  // Prepare's false means the chosen source gave no win probabilities, and the message below is
  // picked by that source.
  if (model.Prepare(race, settings, odds_mode, &marks))
    return 0;
  // Indexed by the integer value of settings.source, so these four texts must stay in the order of
  // WinSource's values.
  static const char* const kWhat[] = {"win odds", "support shares", "index values", "marked runners"};
  return run.Fail(result::kNothing, std::string("no win probabilities: the race has no ") +
                                        kWhat[static_cast<int>(settings.source)] +
                                        " for its running runners");
}

}  // namespace

void AddModelOptions(CLI::App& command, ValueOptions& options, CLI::Option* needs) {
  // The three model options are collected in one array so that a single loop can tie each of them
  // to needs.
  CLI::Option* added[] = {
      command
          .add_option(
              "--source", options.source,
              "win probabilities from the win odds, the support shares, the index values or the marks "
              "(default: the setting ValueWinSource)")
          ->check(CLI::IsMember({"win", "shares", "index", "marks"})),
      command
          .add_option("--lambda2", options.lambda2, "discount exponent of second place (1 = plain Harville)")
          ->check(CLI::Range(0.01, 2.0)),
      command
          .add_option("--lambda3", options.lambda3, "discount exponent of third place (1 = plain Harville)")
          ->check(CLI::Range(0.01, 2.0))};
  // With needs null the options stand alone; otherwise CLI11 rejects each of them unless the
  // needed option is given too.
  for (CLI::Option* option : added) {
    if (needs != nullptr)
      option->needs(needs);
  }
}

void AddValueOptions(CLI::App& command, ValueOptions& options, bool with_stakes) {
  // The --value flag is the option that every model option and --stake needs.
  CLI::Option* value =
      command.add_flag("--value", options.on, "add win-probability, fair-odds and expected-value fields");
  AddModelOptions(command, options, value);
  // --stake takes a comma-separated list, so --stake 100,200,300 gives three stakes; each must be
  // non-negative here and a multiple of 100 later in PrepareValueModel.
  if (with_stakes) {
    command
        .add_option("--stake", options.stakes,
                    "the plan's stake in yen, one for every row or one per row (adds odds_after, ev_after)")
        ->delimiter(',')
        ->check(CLI::NonNegativeNumber)
        ->needs(value);
  }
}

// Uses odds mode 0 and sets no plan; the output vector is cleared only after the model is ready,
// so a failed run leaves its old contents.
int RowProbabilities(CliRun& run, CliEnvironment& env, TRace& race, const ValueOptions& options,
                     std::span<const NaviRow> rows, std::vector<double>& probabilities) {
  TValueModel model;
  if (int code = PrepareValueModel(run, env, race, options, 0, model); code != 0)
    return code;
  probabilities.clear();
  for (const NaviRow& row : rows)
    probabilities.push_back(model.ExpectedValueOf(row).probability);
  return 0;
}

int AddCombinationValues(CliRun& run, CliEnvironment& env, TRace& race, const ValueOptions& options,
                         Json& entries) {
  // The list is the first combination_count entries of race.combinations.
  const size_t count = static_cast<size_t>(race.combination_count);
  // A single stake is shared by every row, and more than one must match the row count, e.g. 3
  // stakes for 3 combinations; 2 stakes for 3 rows fail.
  if (options.stakes.size() > 1 && options.stakes.size() != count)
    return run.UsageFail("--stake: give one amount, or one per row (" + std::to_string(count) + ")");
  TValueModel model;
  if (int code = PrepareValueModel(run, env, race, options, 0, model); code != 0)
    return code;
  std::vector<NaviRow> rows;
  for (size_t i = 0; i < count; ++i) {
    const CombinationEntry& e = race.combinations[i];
    // Combination odds are held in tenths, so a stored 125 becomes odds 12.5.
    NaviRow row{e.bet_type, e.first, e.second, e.third, e.odds / 10.0};
    if (!options.stakes.empty())
      row.amount = options.stakes[options.stakes.size() == 1 ? 0 : i];
    rows.push_back(row);
  }
  // Every row is valued only after the whole plan is set, so all rows are valued against the same
  // plan.
  model.SetPlan(rows);
  // Stops at the shorter of the combination list and the entries, so entries past the list get no
  // value fields.
  for (size_t i = 0; i < count && i < entries.size(); ++i) {
    const RowValue v = model.ExpectedValueOf(rows[i]);
    Json& entry = entries[i];
    entry["prob"] = v.probability;
    entry["fair"] = Positive(v.fair_odds);
    // odds_range is written only when the model gives an upper odds above the plain odds.
    if (v.odds_high > v.odds)
      entry["odds_range"] = Json::array({v.odds, v.odds_high});
    // A row without odds gets a null expected value, not a number.
    entry["ev"] = v.odds > 0 ? Json(v.expected_value) : Json(nullptr);
    entry["break_even"] = Positive(v.break_even);
    if (!options.stakes.empty()) {
      entry["stake"] = rows[i].amount;
      entry["odds_after"] = Positive(v.odds_after);
      entry["ev_after"] = v.odds_after > 0 ? Json(v.expected_value_after) : Json(nullptr);
    }
  }
  return 0;
}

int RunnerValues(CliRun& run, CliEnvironment& env, TRace& race, const ValueOptions& options, int odds_mode,
                 Json& values) {
  TValueModel model;
  if (int code = PrepareValueModel(run, env, race, options, odds_mode, model); code != 0)
    return code;
  values = Json::array();
  // Horses run from 1 up to the registered count, capped at kRaceHorses, so array index i holds
  // horse i + 1.
  for (int horse = 1; horse <= std::min<int>(race.header.registered, kRaceHorses); ++horse) {
    // Win and place are valued as single-horse rows with the other places 0.
    const RowValue win = model.ExpectedValueOf({kTansho, horse, 0, 0});
    const RowValue place = model.ExpectedValueOf({kFukusho, horse, 0, 0});
    // place_prob is null when the model has no places; place_fair becomes null through Positive.
    values.push_back({{"win_prob", win.probability},
                      {"win_fair", Positive(win.fair_odds)},
                      {"win_ev", win.odds > 0 ? Json(win.expected_value) : Json(nullptr)},
                      {"place_prob", model.places() > 0 ? Json(place.probability) : Json(nullptr)},
                      {"place_fair", Positive(place.fair_odds)}});
  }
  return 0;
}

void AttachRunnerValues(const Json& values, Json& runners) {
  // Pairs values and runners by index and stops at the shorter array, so runners past the values
  // get no value field.
  for (size_t i = 0; i < values.size() && i < runners.size(); ++i)
    runners[i]["value"] = values[i];
}

}  // namespace turfline::cli
