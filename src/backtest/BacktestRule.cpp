/*
 * Reads a JSON backtest rule into a BacktestRule and refuses any field it does not know.
 * ParseBacktestRule checks the top-level keys and the required fields, then reads each value
 * through small checkers (WholeNumber, Decimal, Text, OneOf, Date, Range). These throw a RuleError
 * that names the field's path, while select and stake go to ParseSelect and ParseStake. Every
 * exception is caught once at the end and becomes the parse's error text. The order matters:
 * bet_type is read before method, conversion and multi, whose checks depend on it, and method
 * before multi.
 */
#include "backtest/BacktestRule.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "betting/BetNames.h"
#include "betting/Marks.h"
#include "betting/SelectionLayout.h"
#include "foundation/General.h"
#include "race/Race.h"

namespace turfline {
namespace {

using Json = nlohmann::json;

// A refusal that names the field; caught at the parser's edge.
struct RuleError : std::runtime_error {
  // The message reads, for example: rule field "select.ev_min": out of range.
  RuleError(const std::string& field, const std::string& what)
      : std::runtime_error("rule field \"" + field + "\": " + what) {}
};

// An empty where means the top level, so the key is reported bare; nested keys are reported as
// where.key, for example "stake.bankroll".
void RefuseUnknownKeys(const Json& object, const std::string& where,
                       std::initializer_list<std::string_view> known) {
  for (const auto& [key, value] : object.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end())
      throw RuleError(where.empty() ? key : where + "." + key, "unknown field");
  }
}

// Accepts a JSON integer, or a text of 1 to 12 digits. The 12-digit cap keeps std::stoll from
// overflowing, and since no sign is allowed a negative text is refused. Both bounds are inclusive;
// for example, "0500" reads as 500.
int64_t WholeNumber(const Json& value, const std::string& field, int64_t low, int64_t high) {
  int64_t number = 0;
  if (value.is_number_integer()) {
    number = value.get<int64_t>();
  } else if (value.is_string()) {
    const std::string text = value.get<std::string>();
    if (text.empty() || text.size() > 12 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
      throw RuleError(field, "not a whole number");
    number = std::stoll(text);
  } else {
    throw RuleError(field, "not a whole number");
  }
  if (number < low || number > high)
    throw RuleError(field, "out of range " + std::to_string(low) + "-" + std::to_string(high));
  return number;
}

double Decimal(const Json& value, const std::string& field, double low, double high) {
  // Integers and fractions are both accepted; a non-finite value is refused before the bounds are
  // checked.
  if (!value.is_number())
    throw RuleError(field, "not a number");
  const double number = value.get<double>();
  if (!std::isfinite(number) || number < low || number > high)
    throw RuleError(field, "out of range");
  return number;
}

std::string Text(const Json& value, const std::string& field) {
  if (!value.is_string())
    throw RuleError(field, "not a text");
  return value.get<std::string>();
}

// The choice a text names; refused with the words given.
template <class Choice>
Choice OneOf(const Json& value, const std::string& field,
             std::initializer_list<std::pair<std::string_view, Choice>> choices, const char* refusal) {
  const std::string text = Text(value, field);
  // The match is exact and case-sensitive, and the first name that matches wins.
  for (const auto& [name, choice] : choices) {
    if (text == name)
      return choice;
  }
  throw RuleError(field, refusal);
}

DateTime Date(const Json& value, const std::string& field) {
  // An integer such as 20240105 is turned into its text, so both forms must have exactly 8
  // characters and pass ParseYmd.
  const std::string text =
      value.is_number_integer() ? std::to_string(value.get<int64_t>()) : Text(value, field);
  const auto date = text.size() == 8 ? ParseYmd(text) : std::nullopt;
  if (!date)
    throw RuleError(field, "not a date yyyymmdd");
  return *date;
}

// {"min": a, "max": b}, either may be left out.
IntRange Range(const Json& value, const std::string& field, int low, int high) {
  if (!value.is_object())
    throw RuleError(field, "not an object with min and max");
  RefuseUnknownKeys(value, field, {"min", "max"});
  // A bound that is left out keeps the allowed limit; for example, distance {"min": 1600} gives
  // 1600–9999.
  IntRange range{low, high};
  if (value.contains("min"))
    range.low = static_cast<int>(WholeNumber(value["min"], field + ".min", low, high));
  if (value.contains("max"))
    range.high = static_cast<int>(WholeNumber(value["max"], field + ".max", low, high));
  if (range.low > range.high)
    throw RuleError(field, "bad range: min above max");
  return range;
}

// One value or a list of them.
template <class Each>
void ForOneOrMany(const Json& value, const std::string& field, Each&& each) {
  // A single value keeps the field name as it is, while list items are named field[i] in messages;
  // an empty list is refused.
  if (!value.is_array()) {
    each(value, field);
    return;
  }
  if (value.empty())
    throw RuleError(field, "empty list");
  for (size_t i = 0; i < value.size(); ++i)
    each(value[i], field + "[" + std::to_string(i) + "]");
}

int Method(const Json& value, int bet_type) {
  // A text that matches a method name the bet type offers gives that method's code. Otherwise, a
  // text made only of digits is read as a code through WholeNumber; that code must be 0–8 and
  // offered for the bet type.
  const std::vector<ListItem> offered = ListMethods(bet_type);
  if (value.is_string()) {
    const std::string name = value.get<std::string>();
    for (const ListItem& item : offered) {
      if (item.text == name)
        return item.code;
    }
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      throw RuleError("method", "no method of that name for the bet type");
  }
  const int code = static_cast<int>(WholeNumber(value, "method", 0, 8));
  if (std::none_of(offered.begin(), offered.end(),
                   [code](const ListItem& item) { return item.code == code; }))
    throw RuleError("method", kUnsupportedPairMessage);
  return code;
}

int Track(const Json& value, const std::string& field) {
  // Either a number from 1 to 4, or an English or Japanese name that maps to the same numbers.
  if (value.is_number_integer())
    return static_cast<int>(WholeNumber(value, field, 1, 4));
  return OneOf<int>(value, field,
                    {{"turf", 1},
                     {"芝", 1},
                     {"dirt", 2},
                     {"ダート", 2},
                     {"jump", 3},
                     {"障害", 3},
                     {"banei", 4},
                     {"ばんえい", 4}},
                    "not a track (turf, dirt, jump, banei)");
}

void ParseSelect(const Json& select, BacktestRule& rule) {
  if (!select.is_object())
    throw RuleError("select", "not an object");
  RefuseUnknownKeys(select, "select", {"favourites", "marks", "ev_min", "source"});
  // favourites and marks cannot both be given.
  if (select.contains("favourites") && select.contains("marks"))
    throw RuleError("select", "favourites and marks together");
  if (select.contains("favourites")) {
    const Json& value = select["favourites"];
    std::array<int, 3> counts{};
    // A single count applies to all three positions. A shorter list repeats its last count, so [3,
    // 5] gives {3, 5, 5}. Each count is 1–18.
    if (value.is_array()) {
      if (value.empty() || value.size() > 3)
        throw RuleError("select.favourites", "one to three counts, one per position");
      for (size_t i = 0; i < 3; ++i)
        counts[i] = static_cast<int>(WholeNumber(value[std::min(i, value.size() - 1)],
                                                 "select.favourites[" + std::to_string(i) + "]", 1, 18));
    } else {
      counts.fill(static_cast<int>(WholeNumber(value, "select.favourites", 1, 18)));
    }
    rule.favourites = counts;
  }
  if (select.contains("marks")) {
    const Json& value = select["marks"];
    if (!value.is_array() || value.empty() || value.size() > 3)
      throw RuleError("select.marks", "a list of marks, or one list per position");
    std::array<std::vector<int>, 3> columns;
    const auto mark = [](const Json& m, const std::string& field) {
      const int index = MarkFromText(Text(m, field));
      // Text that MarkFromText maps to kNoMark or below is not a mark.
      if (index <= kNoMark)
        throw RuleError(field, "not a mark (◎ ○ ▲ △ × 注)");
      return index;
    };
    // When the first element is a list, the value gives one entry per position, each one mark or a
    // list of marks, and missing positions repeat the last entry. Otherwise the flat list applies
    // to every position.
    if (value[0].is_array()) {
      for (size_t i = 0; i < 3; ++i) {
        const size_t from = std::min(i, value.size() - 1);
        ForOneOrMany(value[from], "select.marks[" + std::to_string(from) + "]",
                     [&](const Json& m, const std::string& field) { columns[i].push_back(mark(m, field)); });
      }
    } else {
      ForOneOrMany(value, "select.marks", [&](const Json& m, const std::string& field) {
        for (auto& column : columns)
          column.push_back(mark(m, field));
      });
    }
    rule.marks = columns;
  }
  if (select.contains("ev_min"))
    rule.ev_min = Decimal(select["ev_min"], "select.ev_min", 0, 1000);
  if (select.contains("source")) {
    rule.source = OneOf<ProbabilitySource>(select["source"], "select.source",
                                           {{"win", ProbabilitySource::kWin},
                                            {"shares", ProbabilitySource::kShares},
                                            {"index", ProbabilitySource::kIndex}},
                                           "not win, shares or index");
  }
}

int64_t Yen(const Json& value, const std::string& field) {
  // A whole number of yen from 100 to 99,999,900 in steps of 100; for example, 150 is refused.
  const int64_t yen = WholeNumber(value, field, 100, 99'999'900);
  if (yen % 100 != 0)
    throw RuleError(field, "not a multiple of 100 yen");
  return yen;
}

void ParseStake(const Json& stake, BacktestRule& rule) {
  // The mode decides which keys are allowed; any field left out keeps the BacktestRule default.
  if (!stake.is_object() || !stake.contains("mode"))
    throw RuleError("stake", "an object with a mode (flat, payout, target, kelly)");
  const std::string mode = Text(stake["mode"], "stake.mode");
  if (mode == "flat") {
    RefuseUnknownKeys(stake, "stake", {"mode", "yen"});
    rule.stake = StakeMode::kFlat;
    if (stake.contains("yen"))
      rule.yen = Yen(stake["yen"], "stake.yen");
    // flat returns here, and its key list already refuses "min".
    return;
  }
  if (mode == "payout") {
    RefuseUnknownKeys(stake, "stake", {"mode", "total", "min"});
    rule.stake = StakeMode::kPayout;
    if (stake.contains("total"))
      rule.total = Yen(stake["total"], "stake.total");
  } else if (mode == "target") {
    RefuseUnknownKeys(stake, "stake", {"mode", "profit", "min"});
    rule.stake = StakeMode::kTarget;
    if (stake.contains("profit"))
      rule.profit = WholeNumber(stake["profit"], "stake.profit", 0, 99'999'900);
  } else if (mode == "kelly") {
    RefuseUnknownKeys(stake, "stake", {"mode", "fraction", "bankroll", "row_cap", "race_cap", "min"});
    rule.stake = StakeMode::kKelly;
    if (stake.contains("fraction"))
      rule.fraction = Decimal(stake["fraction"], "stake.fraction", 0.01, 1);
    if (stake.contains("bankroll"))
      rule.bankroll = Yen(stake["bankroll"], "stake.bankroll");
    if (stake.contains("row_cap"))
      rule.row_cap = Yen(stake["row_cap"], "stake.row_cap");
    if (stake.contains("race_cap"))
      rule.race_cap = Yen(stake["race_cap"], "stake.race_cap");
  } else {
    throw RuleError("stake.mode", "not flat, payout, target or kelly");
  }
  // Only payout, target and kelly reach this line, so the minimum stake applies to them alone.
  if (stake.contains("min"))
    rule.minimum = Yen(stake["min"], "stake.min");
}

}  // namespace

int BetTypeFromName(std::string_view name) {
  // An unknown name gives 0.
  return BetTypeCode(name).value_or(0);
}

RuleParse ParseBacktestRule(std::string_view text) {
  RuleParse parse;
  try {
    // The JSON is parsed with exceptions turned off, so bad text comes back as a discarded value
    // instead of throwing.
    const Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
      throw std::runtime_error("the rule is not a JSON object");
    RefuseUnknownKeys(json, "",
                      {"from", "to", "racing", "bet_type", "method", "conversion", "multi", "select", "stake",
                       "odds", "courses", "distance", "track", "field", "condition"});
    for (const char* required : {"from", "to", "bet_type", "method", "select", "stake"}) {
      if (!json.contains(required))
        throw RuleError(required, "missing");
    }
    BacktestRule rule;
    rule.from = Date(json["from"], "from");
    rule.to = Date(json["to"], "to");
    // A to date equal to from gives a one-day period.
    if (rule.to < rule.from)
      throw RuleError("to", "bad range: before from");
    if (json.contains("racing")) {
      rule.racing =
          OneOf<Racing>(json["racing"], "racing",
                        {{"central", Racing::kCentral}, {"local", Racing::kLocal}, {"both", Racing::kBoth}},
                        "not central, local or both");
    }
    const Json& type = json["bet_type"];
    // A text that names a bet type is looked up by name. Anything else, a number or a text of
    // digits, must be a type code from 1 to 8, and any other text is refused there.
    rule.bet_type = type.is_string() && BetTypeFromName(type.get<std::string>()) != 0
                        ? BetTypeFromName(type.get<std::string>())
                        : static_cast<int>(WholeNumber(type, "bet_type", 1, 8));
    rule.method = Method(json["method"], rule.bet_type);
    if (json.contains("conversion")) {
      rule.conversion = static_cast<int>(WholeNumber(json["conversion"], "conversion", 0, 2));
      // Conversion 1 or 2 looks up the bet type's shown[0] or shown[1]; 0 is accepted without a
      // check.
      if (rule.conversion != 0 &&
          !ShowConversionChoices(rule.bet_type).shown[static_cast<size_t>(rule.conversion - 1)])
        throw RuleError("conversion", "the bet type offers no such conversion");
    }
    if (json.contains("multi")) {
      if (!json["multi"].is_boolean())
        throw RuleError("multi", "not true or false");
      rule.multi = json["multi"].get<bool>();
      // multi set to false is always accepted.
      if (rule.multi && !MultiShown(rule.bet_type, rule.method))
        throw RuleError("multi", "only for 馬単 and ３連単 with a ながし method");
    }
    ParseSelect(json["select"], rule);
    ParseStake(json["stake"], rule);
    if (json.contains("odds")) {
      rule.odds = OneOf<RuleOdds>(json["odds"], "odds",
                                  {{"final", RuleOdds::kFinal}, {"pre_deadline", RuleOdds::kPreDeadline}},
                                  "not final or pre_deadline");
    }
    if (json.contains("courses")) {
      ForOneOrMany(json["courses"], "courses", [&](const Json& course, const std::string& field) {
        rule.courses.push_back(static_cast<int>(WholeNumber(course, field, 1, 99)));
      });
    }
    if (json.contains("distance"))
      rule.distance = Range(json["distance"], "distance", 100, 9999);
    if (json.contains("track")) {
      ForOneOrMany(json["track"], "track", [&](const Json& track, const std::string& field) {
        rule.tracks.push_back(Track(track, field));
      });
    }
    if (json.contains("field"))
      rule.field = Range(json["field"], "field", 1, 18);
    if (json.contains("condition"))
      rule.condition = Range(json["condition"], "condition", 0, 999);
    // The rule is stored only after every field has passed, so a refusal leaves parse.rule
    // unassigned.
    parse.rule = std::move(rule);
  } catch (const std::exception& e) {
    // Refusals from the checkers, the JSON library's own exceptions and the runtime_error for a
    // non-object document all end up here as the error text.
    parse.error = e.what();
  }
  return parse;
}

}  // namespace turfline
