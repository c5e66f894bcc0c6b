#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Staking plans beside THaibun's two distributions: equal stake and equal payout with a minimum per row
// and rows fixed by hand, a target profit on every hit row, and a Kelly fraction from the rows'
// probabilities. Every plan reports the spread of the returns it would buy.
namespace turfline {

class TConfig;

// One row as a plan sees it. A row takes part when it is ticked and has odds above 0; a fixed row keeps
// the amount the user typed whatever the plan, and the other rows share the rest.
struct StakeRow {
  double odds = 0;         // decimal; 0 = no odds
  double probability = 0;  // of a hit, as ExpectedValueOf gives it; 0 = unknown
  bool ticked = true;
  std::optional<int64_t> fixed;  // yen, a multiple of 100
};

// What the bought rows return when they hit.
struct PayoutSpread {
  std::vector<int64_t> returns;  // per row, 0 for rows not bought
  int64_t min = 0, max = 0;      // over the bought rows
  double mean = 0;
  // Σ probability × return over the bought rows; absent when no bought row has a probability.
  std::optional<double> expected_return;
};

struct StakePlan {
  int code = 0;         // 0, or -900 when no plan is possible (message says why), or -999
  std::string message;  // empty on success
  std::vector<int64_t> amounts;
  int64_t total = 0;
  PayoutSpread spread;
};

struct KellySettings {
  double fraction = 0.25;  // of the full Kelly stake
  int64_t bankroll = 100000;
  int64_t row_cap = 10000;   // yen per row
  int64_t race_cap = 30000;  // yen over the race's rows

  static KellySettings FromConfig(const TConfig& config);
};

// Where a Kelly plan for a race takes its bankroll from: StakeBankroll, or with
// StakeKellyBankrollFromBalance the purchase limit of the racing's account from its last balance
// (StakeBankroll again while that account's balance was never taken).
struct KellyBankroll {
  enum Source { kSetting, kBalance, kNoBalance };
  Source source = kSetting;
  int64_t yen = 0;
  std::string as_of{};  // kBalance: the balance's time "mm/dd hh:nn"
};
KellyBankroll KellyBankrollOf(const TConfig& config, bool local);

// The returns of amounts (one per row) at the rows' odds.
PayoutSpread SpreadOf(std::span<const StakeRow> rows, std::span<const int64_t> amounts);

// Every free row the unit price rounded to 100 yen (RoundTo100's modes), and at least the minimum. The
// minimum of every plan is rounded up to 100 yen and is never below 100; fixed rows may be below it (0
// leaves a row out).
StakePlan PlanEqualStake(std::span<const StakeRow> rows, int64_t unit, int rounding, int64_t minimum = 100);
// The total less the fixed rows split so that every free row pays back about the same (THaibun's split),
// no free row under the minimum. The total is rounded up to 100 yen.
StakePlan PlanEqualPayout(std::span<const StakeRow> rows, int64_t total, int64_t minimum = 100);
// The smallest amounts with which a hit on any bought row returns at least the plan's total plus the
// target profit; -900 when the odds cannot carry it (the inverse odds of the free rows sum to 1 or more,
// or a fixed row pays too little).
StakePlan PlanTargetProfit(std::span<const StakeRow> rows, int64_t target, int64_t minimum = 100);
// bankroll × fraction × (odds × p − 1) ÷ (odds − 1) per row, 0 where odds × p ≤ 1, rounded down to 100
// yen, capped per row and, scaled down together, per race; a stake under the minimum is not bought.
// -900 when the bankroll is 0 or less.
StakePlan PlanKelly(std::span<const StakeRow> rows, const KellySettings& settings, int64_t minimum = 100);

}  // namespace turfline
