#pragma once

#include <array>
#include <span>

#include "betting/Marks.h"
#include "betting/NaviList.h"
#include "race/Race.h"

// What a combination is worth: win probabilities of the running runners from one of four sources,
// finishing-order probabilities by the discounted Harville model, and for every combination of every
// bet type its probability, fair odds, the odds on offer, the expected value and the odds after the
// plan's own stake joins the pari-mutuel pool.
namespace turfline {

class TConfig;

// Where the win probabilities come from.
enum class WinSource {
  kWinPool = 0,  // 1 / win odds, normalised over the running runners
  kShares = 1,   // the combined support shares
  kIndex = 2,    // softmax of the index values: exp(value / temperature), normalised
  kMarks = 3,    // the weight of each runner's mark, normalised
};

struct ValueSettings {
  WinSource source = WinSource::kWinPool;
  // Exponents of the discounted Harville model for second and third place; 1 and 1 is plain Harville.
  double lambda2 = 0.81;
  double lambda3 = 0.65;
  // Index points per factor e between two runners' weights (softmax temperature).
  double temperature = 10;
  // Win weight per mark (MarkIndex order: none, ◎, ○, ▲, △, ×, 注).
  std::array<double, kMarkCount> mark_weights{1, 12, 7, 5, 3, 2, 2};

  static ValueSettings FromConfig(const TConfig& config);
};

// By horse number (slot 0 unused).
using HorseValues = std::array<double, kRaceHorses + 1>;

// Win probabilities of the race's running runners, summing to 1; 0 for scratched runners and for
// runners the source has no value for (no win odds, no share, no index value, a mark of weight 0). False
// when the source has a value for no running runner. marks: the race's marks, needed by the marks source
// only (null: every runner unmarked).
bool WinProbabilities(const TRace& race, const ValueSettings& settings, HorseValues& win,
                      const RaceMarks* marks = nullptr);

// The decimal odds a combination pays after the plan's stake joins its bet type's pool. The money on
// the combination is estimated from its odds as pool × rate ÷ (odds × winners), winners being the
// combinations paid per race (複勝: the place count, ワイド: 3, else 1). pool_yen 0 (unknown) gives 0.
double OddsAfterStake(double odds, double pool_yen, double rate_percent, int winners,
                      double plan_stake_on_type, double row_stake);

// The value of one combination. Odds are decimal; 0 where unknown.
struct RowValue {
  double probability = 0;
  double fair_odds = 0;       // 1 ÷ probability
  double odds = 0;            // on offer: 複勝 and ワイド the lower end
  double odds_high = 0;       // 複勝 and ワイド the upper end, else the odds
  double expected_value = 0;  // odds × probability: the expected return of each yen staked
  double break_even = 0;      // 1 ÷ odds: the probability at which the bet breaks even
  double odds_after = 0;      // after the plan's stake joins the pool (lower end likewise)
  double expected_value_after = 0;
};

// TValueModel: prepared once per race and odds load, then asked per combination. Keeps a reference to
// the race for its odds tables, vote totals and payout rates.
class TValueModel {
 public:
  // REQUIRES: race outlives the model; odds_mode 0 when its tables hold real odds, 1 predicted ones.
  // False when no win probabilities could be formed; every probability is then 0.
  // marks as WinProbabilities takes them.
  bool Prepare(const TRace& race, const ValueSettings& settings, int odds_mode,
               const RaceMarks* marks = nullptr);

  // The plan's stake: each row's amount, summed per bet type, joins that bet type's pool.
  void SetPlan(std::span<const NaviRow> rows);

  // Probability of a combination (numbers as the combination list holds them; frames for 枠連); 0 for a
  // combination with a runner that does not run.
  double Probability(int bet_type, int first, int second, int third) const;

  // The one valuation of a row, used wherever a combination is priced. The row's amount is its stake.
  RowValue ExpectedValueOf(const NaviRow& row) const;

  // The last Prepare formed win probabilities.
  bool prepared() const { return prepared_; }
  const HorseValues& win() const { return win_; }
  // Probability of finishing within the race's places (複勝); 0 when the race has none.
  const HorseValues& place() const { return place_; }
  int places() const { return places_; }

 private:
  using HorseTable = std::array<HorseValues, kRaceHorses + 1>;

  double Exacta(int a, int b) const { return exacta_[a][b]; }
  double Trifecta(int a, int b, int c) const { return exacta_[a][b] * third_[c] * rest_[a][b]; }
  double Quinella(int a, int b) const { return exacta_[a][b] + exacta_[b][a]; }

  const TRace* race_ = nullptr;
  bool prepared_ = false;
  int odds_mode_ = 0;
  int places_ = 0;
  HorseValues win_{};
  HorseValues third_{};  // p^λ3 normalised
  HorseValues place_{};
  HorseTable exacta_{};                 // first a, second b
  HorseTable rest_{};                   // 1 ÷ (1 − third_a − third_b)
  HorseTable wide_{};                   // both a and b within the first three
  std::array<double, 9> plan_stake_{};  // by bet type
};

}  // namespace turfline
