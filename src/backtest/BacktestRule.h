#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DateTime.h"

// A betting rule to test over the stored races: which races, which horses, which bet type and method,
// and how much on each combination. Read from a small JSON file (keys in the README); every key that
// is not known, every value out of its range, is refused with a message that names the field.
namespace turfline {

enum class Racing { kCentral, kLocal, kBoth };

// Where the win probabilities of an expected-value selection come from (the value settings' sources).
enum class ProbabilitySource { kWin = 0, kShares = 1, kIndex = 2 };

enum class StakeMode { kFlat, kPayout, kTarget, kKelly };

enum class RuleOdds { kFinal, kPreDeadline };

struct IntRange {
  int low = 0, high = 0;  // both included
  bool Holds(int value) const { return value >= low && value <= high; }
};

struct BacktestRule {
  DateTime from, to;  // race dates, both included
  Racing racing = Racing::kBoth;
  int bet_type = 0;  // 1–8
  int method = 0;    // 0–8, a method the race card offers for the bet type
  int conversion = 0;
  bool multi = false;

  // Race filter; an empty list or range lets every race through.
  std::vector<int> courses;
  std::optional<IntRange> distance;   // metres
  std::vector<int> tracks;            // surface kinds: 1 turf, 2 dirt, 3 jump, 4 ban'ei
  std::optional<IntRange> field;      // runners starting
  std::optional<IntRange> condition;  // the race's youngest-horse condition code

  // Selection. Horses per position column A, B, C: the N shortest-priced running horses, or the horses
  // whose mark (from the index values, as "新TQ値→印" gives them) is one of the column's marks. Without
  // either, every running horse is ticked in every column.
  std::optional<std::array<int, 3>> favourites;
  std::optional<std::array<std::vector<int>, 3>> marks;  // MarkIndex values per column
  // Only combinations whose expected value (odds × probability) is at least this.
  std::optional<double> ev_min;
  ProbabilitySource source = ProbabilitySource::kWin;

  StakeMode stake = StakeMode::kFlat;
  int64_t yen = 100;       // flat: on every combination
  int64_t total = 10000;   // payout: the race's total, split for an equal return
  int64_t profit = 1000;   // target: the profit on any hit
  double fraction = 0.25;  // kelly
  int64_t bankroll = 100000;
  int64_t row_cap = 10000;
  int64_t race_cap = 30000;
  int64_t minimum = 100;  // the least amount of a bought combination

  RuleOdds odds = RuleOdds::kFinal;
};

struct RuleParse {
  std::optional<BacktestRule> rule;
  std::string error;  // names the field when rule is empty
};

// The rule of a JSON text.
RuleParse ParseBacktestRule(std::string_view json);

// The bet type of a name ("単勝" … "３連単"; "3連複" and "3連単" alike; the romanised and English names of
// BetTypeCode); 0 when it is none.
int BetTypeFromName(std::string_view name);

}  // namespace turfline
