// combos, distribute, tickets and marks: the betting logic from the command line.
#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "acquisition/IndexValues.h"
#include "app/cli/CliCommand.h"
#include "app/cli/CliEnvironment.h"
#include "app/cli/TicketRows.h"
#include "app/cli/ValueFields.h"
#include "betting/BetNames.h"
#include "betting/Marks.h"
#include "betting/NaviList.h"
#include "betting/NaviRace.h"
#include "betting/RaceCombinations.h"
#include "betting/SelectionModel.h"
#include "betting/Staking.h"
#include "betting/TohyoKaime.h"
#include "database/ReadStructure.h"
#include "foundation/DateTime.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "foundation/Text.h"
#include "workstation/Distribution.h"

namespace turfline::cli {

// Parses TYPE:N-N-N:YEN. The type is the text before the first colon and the amount is the text
// after the last colon. In between are one to three numbers from 0 to 99, joined by dashes. For
// example "馬連:1-2:100" gives that type's code, first 1, second 2, third 0 and amount 100. Text
// with a single colon, a negative amount, four numbers or a first number of 0 gives nullopt.
std::optional<TicketRow> ParseTicketRow(const std::string& text) {
  const size_t colon = text.find(':');
  const size_t last = text.rfind(':');
  if (colon == std::string::npos || last == colon)
    return std::nullopt;
  // The bet type by its code or one of its names (馬連:1-2:100).
  const std::string type_text = text.substr(0, colon);
  // A bet type's name is tried first, and its number second, so both "馬連" and its numeric code are
  // accepted.
  std::optional<int> type = BetTypeCode(type_text);
  if (!type)
    type = ParseInteger(type_text);
  const auto amount = ParseInteger(text.substr(last + 1));
  if (!type || !amount || *amount < 0)
    return std::nullopt;
  TicketRow row{true, *type, 0, 0, 0, *amount};
  int* numbers[] = {&row.first, &row.second, &row.third};
  // Only the part between the first and the last colon; any colon in between stays in it and
  // reaches the number parse.
  std::string_view rest = std::string_view(text).substr(colon + 1, last - colon - 1);
  for (int n = 0; n < 3 && !rest.empty(); ++n) {
    const size_t dash = rest.find('-');
    const auto number = ParseInteger(rest.substr(0, dash));
    if (!number || *number < 0 || *number > 99)
      return std::nullopt;
    *numbers[n] = *number;
    // When no dash is left, rest becomes empty and the loop ends, so missing second and third
    // numbers stay 0.
    rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
  }
  // Anything left after three numbers means there were more than three; first == 0 covers a
  // leading 0.
  if (!rest.empty() || row.first == 0)
    return std::nullopt;
  return row;
}

namespace {

struct RaceOptions {
  std::string date, course;
  int race = 0;
};

// All three are positional and required; distribute registers the same values itself because there
// they are optional.
void AddRaceValues(CLI::App& command, RaceOptions& options) {
  AddDateValue(command, "date", options.date, "race date yyyymmdd")->required();
  AddCourseValue(command, "course", options.course, "course code CC")->required();
  AddRaceValue(command, "race", options.race, "race number RR")->required();
}

// The race from the database with its odds and the day's real-time changes; registered stays 0 when
// the database holds no such race.
struct LoadedRace {
  // reader is declared before race, so it is constructed first, and the TRace is built over a
  // reader that already exists.
  explicit LoadedRace(CliEnvironment& env)
      : reader(env.home(), env.fs(), env.log(), env.config()),
        race(std::make_unique<TRace>(reader, env.dialogs())) {}

  // The key is set before the indexes are opened. If OpenAll fails, the method returns without
  // touching registered. After a successful header load, it assigns frames, then loads the card,
  // the real-time changes and the odds, in that order.
  void Load(CliEnvironment& env, const RaceOptions& options) {
    race->SetRaceKey(options.course, options.race, *ParseYmd(options.date));
    if (reader.OpenAll() != result::kOk)
      return;
    if (race->LoadRaceInfoFromText() != result::kOk || race->header.registered == 0) {
      race->header.registered = 0;
      // Also drops any boxes the failed load raised, so a later LastBoxText does not report one of
      // them.
      env.dialogs().Clear();  // the caller says what is missing
      return;
    }
    race->AssignFramesByCount(race->header.registered);
    race->LoadDenmaInfoFromText();
    race->ApplyRunnerFlash();
    race->LoadAllOdds();
  }
  bool found() const { return race->header.registered != 0; }

  TReadStructure reader;
  std::unique_ptr<TRace> race;
};

// The last box shown, for a refusal's message.
std::string LastBoxText(CliEnvironment& env, const std::string& fallback) {
  const auto& shown = env.dialogs().shown();
  return shown.empty() ? fallback : shown.back().text;
}

// ---- combos

struct CombosOptions {
  RaceOptions race;
  int type = 0, method = 0, conversion = 0;
  bool multi = false, zorome = false;
  // One list per selection column. The frame columns hold frame numbers and the others hold horse
  // numbers, as given on the command line.
  std::vector<int> ticks[kSelectionColumns];
  // registered and scratched are used only when the database has no such race.
  int registered = 0;
  std::vector<int> scratched;
  ValueOptions value;
};

// The first runner row of a frame (the row of its box).
int RowOfFrame(const RunnerField& field, int frame) {
  // Scans rows 1..registered and returns the first runner in the frame. It gives 0 when no runner
  // is in it, for example frame 8 in a six-runner field.
  for (int h = 1; h <= field.registered; ++h) {
    if (field.FrameOf(h) == frame)
      return h;
  }
  return 0;
}

// Builds the combination list the selection screen would make and answers each combination with
// its odds. With --registered it can plan a race the database does not hold.
int Combos(CliRun& run, const CombosOptions& options) {
  CliEnvironment env(run.home());
  LoadedRace loaded(env);
  loaded.Load(env, options.race);
  TRace& race = *loaded.race;
  if (!loaded.found()) {
    if (options.registered == 0)
      return run.Fail(result::kNothing, "no race " + options.race.date + options.race.course + " " +
                                            std::to_string(options.race.race) +
                                            " in the database: give --registered N to plan one");
    // The option is limited to 1..24, so the narrowing cast keeps the value.
    race.header.registered = static_cast<uint8_t>(options.registered);
    race.AssignFramesByCount(options.registered);
    for (int h : options.scratched) {
      // Scratched numbers above the planned field are ignored.
      if (h <= options.registered)
        race.runners[static_cast<size_t>(h)].scratch_state = 1;
    }
    // Frames are tallied after the scratches are marked, so the tally sees them.
    race.TallyFrames();
  }
  if (!race.IsBetTypeOnSale(options.type))
    return run.Fail(result::kFailed,
                    BetTypeName(options.type).value_or("?") + " is not on sale for this race");

  const RunnerField field = RunnerFieldOf(race);
  TSelectionModel selection(env.dialogs());
  selection.SetField(field);
  // The field, the bet type and the method are set before the layout is asked for; the conversion
  // is set only once the layout is known to be supported.
  selection.ChangeBetType(options.type);
  selection.ChangeMethod(options.method);
  if (!selection.layout().supported)
    return run.Fail(result::kFailed, kUnsupportedPairMessage);
  selection.SetConversion(options.conversion);
  for (int column = 0; column < kSelectionColumns; ++column) {
    const bool frames = column == kColumnF1 || column == kColumnF2;
    for (int number : options.ticks[column]) {
      const int row = frames ? RowOfFrame(field, number) : number;
      // The count of boxes is taken before the click. If the refusal raised a box, its text is
      // reported; otherwise the generic message is.
      const size_t boxes = env.dialogs().shown().size();
      if (!selection.ClickCheckBox(column, row, true)) {
        const std::string refused =
            (frames ? "frame " : "horse ") + std::to_string(number) + " cannot be ticked here";
        return run.Fail(result::kFailed,
                        env.dialogs().shown().size() > boxes ? LastBoxText(env, "") : refused);
      }
    }
  }
  if (options.zorome && !selection.ClickZorome(true))
    return run.Fail(result::kFailed, LastBoxText(env, "ｿﾞﾛ目 is not offered here"));
  if (options.multi) {
    // The click can leave multi off, so the state is read back instead of trusted.
    selection.ClickMulti(true);
    if (!selection.multi())
      return run.Fail(result::kFailed, "ﾏﾙﾁ is not offered here");
  }

  // Generation reads the ticks from the race, so they are copied there first.
  CopySelectionsToRace(selection, race);
  const GenerationResult generated = GenerateCombinationList(race, selection.bet_type(), selection.method(),
                                                             selection.ConversionCode(), selection.multi());
  if (generated.overflow)
    return run.Fail(result::kFailed, kTooManyCombinationsMessage);

  Json& out = run.answer;
  out["result"] = 0;
  out["count"] = generated.count;
  out["combinations"] = Json::array();
  for (int i = 0; i < generated.count; ++i) {
    const CombinationEntry& e = race.combinations[static_cast<size_t>(i)];
    Json entry = {{"type", e.bet_type},
                  {"a", e.first},
                  {"b", e.second},
                  {"c", e.third},
                  {"text", CombinationText(e.bet_type, e.first, e.second, e.third).value_or("")},
                  {"valid", e.valid == 1}};
    // Odds are kept in tenths, so 153 is answered as 15.3; a value of 0 or less means no odds and
    // becomes null.
    entry["odds"] = e.odds > 0 ? Json(e.odds / 10.0) : Json(nullptr);
    out["combinations"].push_back(std::move(entry));
  }
  // With the value options on, value fields are added to the combinations already in the answer,
  // and that call's result becomes the command's result.
  return options.value.on ? AddCombinationValues(run, env, race, options.value, out["combinations"]) : 0;
}

// ---- distribute

struct DistributeOptions {
  // An empty date means no race was named.
  RaceOptions race;  // optional: the rows are then the race's combinations
  std::string mode;
  std::optional<int64_t> unit, total;
  std::optional<int> rounding;
  std::vector<std::string> odds, rows;
  std::vector<int> ticked;
  std::optional<int64_t> target, minimum, bankroll;
  std::vector<std::string> fixed, probabilities;
  std::string fraction;
  ValueOptions value;  // --prob model: the model's source and exponents
};

// The single --prob value that asks for model probabilities instead of a list.
constexpr char kModelProbabilities[] = "model";

// --fixed N:YEN,… onto the rows (N counts from 1); an error text, or empty.
std::string ApplyFixedRows(const std::vector<std::string>& texts, std::vector<StakeRow>& rows) {
  for (const std::string& text : texts) {
    const size_t colon = text.find(':');
    const auto number = ParseInteger(text.substr(0, colon));
    const auto amount = colon == std::string::npos ? std::nullopt : ParseInteger(text.substr(colon + 1));
    if (!number || !amount || *number < 1 || static_cast<size_t>(*number) > rows.size() || *amount < 0 ||
        *amount % 100 != 0)
      return "--fixed: " + text + " is not ROW:YEN with a row of the list and yen in hundreds";
    rows[static_cast<size_t>(*number - 1)].fixed = *amount;
  }
  return {};
}

// The plan's spread and each row's return, beside the amounts.
void AddSpread(Json& out, const PayoutSpread& spread) {
  out["returns"] = spread.returns;
  Json& fields = out["spread"];
  fields = {{"min", spread.min}, {"max", spread.max}, {"mean", spread.mean}};
  fields["expected_return"] = spread.expected_return ? Json(*spread.expected_return) : Json(nullptr);
}

// The command's choice over what the race card would show for these settings.
DistributionChoice ChoiceOf(const DistributeOptions& options, const DistributionChoice& stored,
                            const KellyBankroll& bankroll, double fraction) {
  DistributionChoice choice = stored;
  choice.mode = options.mode == "stake"    ? DistributionChoice::kEqualStake
                : options.mode == "target" ? DistributionChoice::kTargetProfit
                : options.mode == "kelly"  ? DistributionChoice::kKelly
                                           : DistributionChoice::kEqualPayout;
  choice.unit_price = options.unit.value_or(choice.unit_price);
  choice.total = options.total.value_or(choice.total);
  choice.rounding = options.rounding.value_or(choice.rounding);
  choice.target = options.target.value_or(0);
  choice.minimum = options.minimum.value_or(100);
  choice.kelly.bankroll = options.bankroll.value_or(bankroll.yen);
  if (fraction > 0)
    choice.kelly.fraction = fraction;
  return choice;
}

// Which bankroll a Kelly plan staked from.
Json BankrollJson(const DistributeOptions& options, const KellyBankroll& bankroll) {
  // Indexed by bankroll.source; the option, when given, takes precedence over all three.
  static const char* const kFrom[] = {"setting", "balance", "setting_no_balance"};
  Json out = {{"yen", options.bankroll.value_or(bankroll.yen)},
              {"from", options.bankroll ? "option" : kFrom[bankroll.source]}};
  // The date is given only for a bankroll read from the account balance.
  if (!options.bankroll && bankroll.source == KellyBankroll::kBalance)
    out["as_of"] = bankroll.as_of;
  return out;
}

// The rows of a named race: --rows TYPE:N-N-N,… with the race's odds. 0 or the code of the failed run.
int RaceRows(CliRun& run, CliEnvironment& env, const DistributeOptions& options, LoadedRace& loaded,
             std::vector<NaviRow>& rows) {
  loaded.Load(env, options.race);
  if (!loaded.found())
    return run.Fail(result::kNothing, "no race " + options.race.date + options.race.course + " " +
                                          std::to_string(options.race.race) + " in the database");
  for (const std::string& text : options.rows) {
    // ":0" supplies the amount that ParseTicketRow requires, so rows here are written without one.
    const auto row = ParseTicketRow(text + ":0");
    if (!row)
      return run.UsageFail("--rows: " + text + " is not TYPE:N-N-N");
    rows.push_back({row->bet_type, row->first, row->second, row->third});
  }
  const std::vector<double> odds = RowOdds(*loaded.race, rows);
  // Bounded by both sizes, so rows beyond the odds returned keep their default odds.
  for (size_t i = 0; i < rows.size() && i < odds.size(); ++i)
    rows[i].odds = odds[i];
  return 0;
}

// Checks that the options form one of two shapes: a bare list of --odds, or a named race with
// --rows. It then builds the stake rows, takes probabilities from the list or the model, and
// applies the ticks and fixed rows. Finally it picks between the navigator's own distribution and
// PlanDistribution.
int Distribute(CliRun& run, const DistributeOptions& options) {
  CliEnvironment env(run.home());
  const bool race_named = !options.race.date.empty();
  const bool model = options.probabilities.size() == 1 && options.probabilities[0] == kModelProbabilities;
  if (race_named && (options.race.course.empty() || options.race.race == 0))
    return run.UsageFail("a race is named by yyyymmdd CC RR");
  // Exactly one of the two sources of odds: a named race with --odds fails, and so does a bare
  // list without --odds.
  if (race_named != options.odds.empty())
    return run.UsageFail(race_named ? "a named race gives the odds: --rows TYPE:N-N-N,… instead of --odds"
                                    : "distribute needs --odds, or a race yyyymmdd CC RR with --rows");
  if (race_named == options.rows.empty())
    return run.UsageFail(race_named ? "a named race needs --rows TYPE:N-N-N,…"
                                    : "--rows needs a race yyyymmdd CC RR");
  if (model && !race_named)
    return run.UsageFail("--prob model needs a race yyyymmdd CC RR");
  if (!model && (!options.value.source.empty() || options.value.lambda2 || options.value.lambda3))
    return run.UsageFail("--source, --lambda2 and --lambda3 go with --prob model");

  LoadedRace loaded(env);
  std::vector<NaviRow> rows;
  // Tells the navigator whether any row has odds; a bare list sets it from odds above 0.
  bool any_odds = false;
  if (race_named) {
    if (const int code = RaceRows(run, env, options, loaded, rows); code != 0)
      return code;
    any_odds = OddsLoaded(*loaded.race);
  }
  for (const std::string& text : options.odds) {
    NaviRow row;
    if (!ParseDecimalText(text, row.odds) || row.odds < 0)
      return run.UsageFail("--odds: " + text + " is not odds");
    any_odds = any_odds || row.odds > 0;
    rows.push_back(row);
  }
  std::vector<StakeRow> stakes;
  for (const NaviRow& row : rows)
    stakes.push_back({row.odds, 0, true, std::nullopt});
  if (!options.ticked.empty() && options.ticked.size() != rows.size())
    return run.UsageFail(race_named ? "--ticked needs one 1 or 0 per row"
                                    : "--ticked needs one 1 or 0 per odds value");
  if (model) {
    std::vector<double> probabilities;
    if (const int code = RowProbabilities(run, env, *loaded.race, options.value, rows, probabilities);
        code != 0)
      return code;
    for (size_t i = 0; i < stakes.size(); ++i)
      stakes[i].probability = probabilities[i];
  } else {
    if (!options.probabilities.empty() && options.probabilities.size() != rows.size())
      return run.UsageFail(race_named ? "--prob needs one probability per row, or model"
                                      : "--prob needs one probability per odds value");
    // With no --prob, this loop does nothing and the rows keep their initial probability.
    for (size_t i = 0; i < options.probabilities.size(); ++i) {
      double& p = stakes[i].probability;
      if (!ParseDecimalText(options.probabilities[i], p) || p < 0 || p > 1)
        return run.UsageFail("--prob: " + options.probabilities[i] + " is not a probability from 0 to 1");
    }
  }
  for (size_t i = 0; i < options.ticked.size(); ++i)
    stakes[i].ticked = options.ticked[i] != 0;
  if (const std::string error = ApplyFixedRows(options.fixed, stakes); !error.empty())
    return run.UsageFail(error);
  double fraction = 0;
  // An empty --fraction leaves 0, which ChoiceOf reads as not given; otherwise the value must lie
  // in (0, 1].
  if (!options.fraction.empty() &&
      (!ParseDecimalText(options.fraction, fraction) || fraction <= 0 || fraction > 1))
    return run.UsageFail("--fraction: " + options.fraction + " is not a fraction above 0 and at most 1");
  if (options.mode == "target" && !options.target)
    return run.UsageFail("--mode target needs --target");
  // Either a list or model satisfies this, because both leave probabilities non-empty.
  if (options.mode == "kelly" && options.probabilities.empty())
    return run.UsageFail("--mode kelly needs --prob");

  const TConfig& config = env.config();
  // A named race stakes from its racing's bankroll; a bare list from the setting.
  const KellyBankroll bankroll =
      race_named ? KellyBankrollOf(config, loaded.race->IsLocal())
                 : KellyBankroll{KellyBankroll::kSetting, KellySettings::FromConfig(config).bankroll};
  const DistributionChoice choice = ChoiceOf(options, StoredDistribution(config), bankroll, fraction);
  Json& out = run.answer;
  // Without a minimum or fixed rows, equal stake and equal payout stay the navigator's own distribution.
  const bool navigator =
      (options.mode == "stake" || options.mode == "payout") && !options.minimum && options.fixed.empty();
  std::vector<int64_t> amounts;
  if (navigator) {
    TNaviList navi(&env.log(), nullptr);
    // The rows are moved into the navigator, which keeps its own list. The ticks are therefore set
    // on it again, and the output below reads odds from stakes instead.
    navi.Show(std::move(rows));
    for (size_t i = 0; i < options.ticked.size(); ++i)
      navi.SetTicked(i, options.ticked[i] != 0);
    // A refusal reports the box the navigator raised, or the generic text when it raised none.
    if (const int code = navi.Distribute(choice, any_odds, false, env.dialogs()); code != result::kOk)
      return run.Fail(code, LastBoxText(env, "the distribution failed (see the error log)"));
    for (const NaviRow& row : navi.rows())
      amounts.push_back(row.amount);
  } else {
    const StakePlan plan = PlanDistribution(choice, stakes);
    if (plan.code != result::kOk)
      return run.Fail(plan.code, plan.message);
    amounts = plan.amounts;
  }

  out["result"] = 0;
  out["amounts"] = Json::array();
  out["payouts"] = Json::array();
  int count = 0;
  int64_t total = 0;
  for (size_t i = 0; i < amounts.size(); ++i) {
    out["amounts"].push_back(amounts[i]);
    // The payout of each row comes from its amount and the odds in stakes, on both paths.
    out["payouts"].push_back(DisplayedPayout(amounts[i], stakes[i].odds));
    count += stakes[i].ticked || amounts[i] > 0 ? 1 : 0;  // a fixed row counts even when not ticked
    total += amounts[i];
  }
  out["total_amount"] = total;
  out["count"] = count;
  if (race_named) {
    // Odds are echoed only for a named race, where they come from the database; a bare list's odds
    // are the caller's own.
    out["odds"] = Json::array();
    for (const StakeRow& row : stakes)
      out["odds"].push_back(row.odds > 0 ? Json(row.odds) : Json(nullptr));
  }
  if (model) {
    out["probabilities"] = Json::array();
    for (const StakeRow& row : stakes)
      out["probabilities"].push_back(row.probability);
  }
  if (options.mode == "kelly")
    out["bankroll"] = BankrollJson(options, bankroll);
  // The spread is worked out from the final amounts against the stake rows, including their
  // probabilities.
  AddSpread(out, SpreadOf(stakes, amounts));
  return 0;
}

// ---- tickets

struct TicketsOptions {
  RaceOptions race;
  std::vector<std::string> rows;
  bool merge = false;
};

// Needs no database: the rows and the race key go straight to BuildTickets, and a parse failure
// stops at the first bad row.
int Tickets(CliRun& run, const TicketsOptions& options) {
  std::vector<TicketRow> rows;
  for (const std::string& text : options.rows) {
    const auto row = ParseTicketRow(text);
    if (!row)
      return run.Fail(result::kFailed, "--rows: " + text + " is not TYPE:N-N-N:YEN");
    rows.push_back(*row);
  }
  const TicketRace race{options.race.date, options.race.course, options.race.race};
  std::vector<std::string> tickets;
  std::string message;
  if (const int code = BuildTickets(race, rows, options.merge, tickets, message); code != result::kOk)
    return run.Fail(code, message);
  Json& out = run.answer;
  out["result"] = 0;
  out["tickets"] = tickets;
  return 0;
}

// ---- marks

struct MarksOptions {
  RaceOptions race;
  std::vector<std::string> set;
  bool from_index = false;
};

// "新TQ値→印": the race's index values (the stored day file, fetched when due) give the marks.
int MarksFromIndex(CliEnvironment& env, const TRace& race, RaceMarks& marks, std::string& message) {
  TIndexValues index_values(WebServices{env.config(), env.fs(), env.dialogs(), env.log(), env.clock()});
  index_values.FetchIndexServerAddress();
  IndexValueRace which{race.header.date, Code(race.header.course).value(), race.header.race_number, 0, 0};
  // post_time such as "1540" gives 15 and 40. Text that is not a number leaves the start fields at
  // 0.
  const auto start = ParseInteger(race.header.post_time);
  if (start) {
    which.start_hour = *start / 100;
    which.start_minute = *start % 100;
  }
  if (index_values.LoadIndexValues(which) != result::kOk || !index_values.race_line()) {
    message = "no index values for this race";
    return result::kNothing;
  }
  // Indexed by horse number, so slot 0 is unused. Entries outside 1..kMaxRunners are dropped, and
  // horses with no entry stay 0.
  std::vector<double> values(kMaxRunners + 1, 0);
  for (const IndexValueEntry& entry : index_values.race_line()->entries) {
    if (entry.horse >= 1 && entry.horse <= kMaxRunners)
      values[static_cast<size_t>(entry.horse)] = entry.value;
  }
  const TConfig& config = env.config();
  IndexMarkSettings settings;
  std::copy(config.TQVToShirushi.begin(), config.TQVToShirushi.end(), settings.triangles_by_running.begin());
  settings.cut_off = config.TQVDispShisusaCheck;
  settings.cut_off_text = config.TQVDispShisusaNum;
  if (!MarksFromIndexValues(RunnerFieldOf(race), values, settings, marks)) {
    message = "the race has no index value";
    return result::kNothing;
  }
  return result::kOk;
}

int Marks(CliRun& run, const MarksOptions& options) {
  CliEnvironment env(run.home());
  LoadedRace loaded(env);
  loaded.Load(env, options.race);
  if (!loaded.found())
    return run.Fail(result::kNothing, "no race " + options.race.date + options.race.course + " " +
                                          std::to_string(options.race.race) + " in the database");
  const int registered = loaded.race->header.registered;
  const MarksRace race{options.race.date, options.race.course, options.race.race};
  RaceMarks marks{};
  // The stored marks are loaded first, so --from-index and --set change them instead of starting
  // from blank.
  if (LoadMarks(env.fs(), env.home(), race, registered, marks) != result::kOk)
    return run.Fail(result::kFailed, "cannot read " + MarksFilePath(env.home(), options.race.date));
  bool changed = false;
  // Applied before --set, so a --set for the same horse wins.
  if (options.from_index) {
    std::string message;
    if (const int code = MarksFromIndex(env, *loaded.race, marks, message); code != result::kOk)
      return run.Fail(code, message);
    changed = true;
  }
  // The file is written only when something changed; a plain show writes nothing.
  if (!options.set.empty() || changed) {
    for (const std::string& text : options.set) {
      const size_t colon = text.find(':');
      const auto horse = ParseInteger(text.substr(0, colon));
      // With no colon the mark is -1, which fails the check below like an unknown mark.
      const int mark = colon == std::string::npos ? -1 : MarkFromText(text.substr(colon + 1));
      // The horse must be a runner of the loaded race: from 1 to registered.
      if (!horse || *horse < 1 || *horse > registered || mark < 0)
        return run.UsageFail("--set: " + text + " is not HORSE:MARK (a runner and one of 　◎○▲△×注)");
      SetMarkUnique(marks, *horse, mark);
    }
    if (SaveMarks(env.fs(), env.home(), race, registered, marks) != result::kOk)
      return run.Fail(result::kFailed, "cannot write " + MarksFilePath(env.home(), options.race.date));
  }
  Json& out = run.answer;
  out["result"] = 0;
  out["file"] = MarksFilePath(env.home(), options.race.date);
  out["marks"] = Json::array();
  // Every runner from 1 to registered is listed, including those with no mark.
  for (int h = 1; h <= registered; ++h)
    out["marks"].push_back({{"horse", h}, {"mark", std::string(MarkText(marks[h]))}});
  return 0;
}

// Each of the four commands gets its own shared options object, which the parser fills and the
// command's lambda reads when the command runs.
void AddBettingCommands(CliRegistry& cli) {
  auto combos = std::make_shared<CombosOptions>();
  CLI::App& c = cli.Add("combos", "the combination list of a selection, with odds",
                        [combos](CliRun& run) { return Combos(run, *combos); });
  AddRaceValues(c, combos->race);
  c.add_option("--type", combos->type, BetTypeHelp())->required()->transform(BetTypeValue());
  c.add_option("--method", combos->method, MethodHelp())->required()->transform(MethodValue());
  c.add_option("--conversion", combos->conversion, "conversion 0, 1 or 2")->transform(WholeNumber(0, 2));
  c.add_flag("--multi", combos->multi, "ﾏﾙﾁ");
  c.add_flag("--zorome", combos->zorome, "ｿﾞﾛ目 (枠連 通常)");
  const char* names[kSelectionColumns] = {"--a", "--b", "--c", "--f1", "--f2"};
  for (int column = 0; column < kSelectionColumns; ++column) {
    // Columns from kColumnF1 on take frame numbers 1..8; the horse columns take 1..24.
    const bool frames = column >= kColumnF1;
    AddNumberList(c, names[column], combos->ticks[column], 1, frames ? 8 : 24,
                  frames ? "frames ticked in the column" : "horses ticked in the column");
  }
  c.add_option("--registered", combos->registered, "runners of a race not in the database")
      ->transform(WholeNumber(1, 24));
  AddNumberList(c, "--scratched", combos->scratched, 1, 24, "scratched runners of that race");
  AddValueOptions(c, combos->value, true);

  auto distribute = std::make_shared<DistributeOptions>();
  CLI::App& d = cli.Add("distribute", "the automatic money distribution over rows of odds, or a race's rows",
                        [distribute](CliRun& run) { return Distribute(run, *distribute); });
  // The race is optional here: without it the rows are --odds.
  AddDateValue(d, "date", distribute->race.date, "race date yyyymmdd (with --rows)")->required(false);
  AddCourseValue(d, "course", distribute->race.course, "course code CC")->required(false);
  AddRaceValue(d, "race", distribute->race.race, "race number RR")->required(false);
  d.add_option("--mode", distribute->mode,
               "stake (均等買い), payout (均等払い戻し), target (a profit on every hit row) or kelly")
      ->required()
      ->check(CLI::IsMember({"stake", "payout", "target", "kelly"}));
  d.add_option("--unit", distribute->unit, "unit price in yen (均等買い)")->transform(WholeNumber(0, 999999));
  d.add_option("--total", distribute->total, "total in yen (均等払い戻し)")
      ->transform(WholeNumber(0, 99999999));
  d.add_option("--rounding", distribute->rounding, "unit price to 100 yen: 0 up, 1 down, 2 nearest")
      ->transform(WholeNumber(0, 2));
  d.add_option("--odds", distribute->odds, "odds per row, one decimal (0: no odds); not with a race")
      ->delimiter(',');
  d.add_option("--rows", distribute->rows, "TYPE:N-N-N,... the race's combinations, priced at its odds")
      ->delimiter(',');
  AddNumberList(d, "--ticked", distribute->ticked, 0, 1, "1 or 0 per row (default: every row ticked)");
  d.add_option("--target", distribute->target, "profit in yen on every hit row (target)")
      ->check(WholeNumber(0, 99999999));
  // Rows that are bought get at least 100 yen. When --min is given, the navigator is bypassed.
  d.add_option("--min", distribute->minimum, "the least amount of a bought row in yen (default 100)")
      ->check(WholeNumber(100, 99999999));
  d.add_option("--fixed", distribute->fixed, "ROW:YEN,... rows (from 1) that keep the amount given")
      ->delimiter(',');
  d.add_option("--prob", distribute->probabilities,
               "the probability of a hit per row, as a fraction; or model: the value model of the race "
               "(--source, --lambda2, --lambda3)")
      ->delimiter(',');
  AddModelOptions(d, distribute->value, nullptr);
  d.add_option("--fraction", distribute->fraction, "of the full Kelly stake (default: StakeKellyFraction)");
  d.add_option("--bankroll", distribute->bankroll,
               "yen the Kelly stakes are a part of (default: StakeBankroll, or with "
               "StakeKellyBankrollFromBalance the named race's account's last purchase limit)")
      ->check(WholeNumber(0, 2000000000));

  auto tickets = std::make_shared<TicketsOptions>();
  CLI::App& t = cli.Add("tickets", "the vote ticket strings of rows",
                        [tickets](CliRun& run) { return Tickets(run, *tickets); });
  AddRaceValues(t, tickets->race);
  t.add_option("--rows", tickets->rows, "TYPE:N-N-N:YEN,... (TYPE a bet type's code or name)")
      ->required()
      ->delimiter(',');
  t.add_flag("--merge", tickets->merge, "merge tickets that differ in their last position (流し)");

  auto marks = std::make_shared<MarksOptions>();
  CLI::App& m = cli.Add("marks", "shows or sets the race's marks in the day's marks file",
                        [marks](CliRun& run) { return Marks(run, *marks); });
  AddRaceValues(m, marks->race);
  m.add_option("--set", marks->set, "HORSE:MARK,... with MARK one of 　◎○▲△×注 (a full-width space clears)")
      ->delimiter(',');
  m.add_flag("--from-index", marks->from_index,
             "新TQ値→印: marks from the race's index values (before --set)");
}
// Constructed during static initialisation, handing AddBettingCommands to CliRoomRegistrar.
const CliRoomRegistrar betting_commands(AddBettingCommands);

}  // namespace
}  // namespace turfline::cli
