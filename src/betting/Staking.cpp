#include "betting/Staking.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "betting/Haibun.h"
#include "foundation/Config.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"

namespace turfline {

namespace {

constexpr int64_t kUnit = 100;
// The navigator's largest total: a target that needs more is out of reach.
constexpr int64_t kMaxPlanTotal = 99999900;

int64_t CeilToUnit(int64_t yen) {
  return yen <= 0 ? 0 : (yen + kUnit - 1) / kUnit * kUnit;
}

// A stake worked out in floating point may fall a hair short of a whole 100 yen (0.6 × 2 − 1 is just under
// 0.2); such a hair does not cost the row 100 yen.
int64_t FloorToUnit(double yen) {
  const double units = std::floor(yen / kUnit + 1e-9);
  return units < 1 ? 0 : static_cast<int64_t>(units) * kUnit;
}

// No plan buys a row for less than 100 yen.
int64_t MinimumOf(int64_t minimum) {
  return std::max(CeilToUnit(minimum), kUnit);
}

bool Free(const StakeRow& row) {
  return !row.fixed && row.ticked && row.odds > 0;
}

// The plan with the fixed rows' amounts in place, or its refusal.
StakePlan Start(std::span<const StakeRow> rows) {
  StakePlan plan;
  plan.amounts.assign(rows.size(), 0);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].fixed)
      continue;
    if (*rows[i].fixed < 0 || *rows[i].fixed % kUnit != 0) {
      plan.code = result::kFailed;
      plan.message = "固定金額は100円単位で入力して下さい";
      return plan;
    }
    plan.amounts[i] = *rows[i].fixed;
  }
  return plan;
}

int64_t FixedSum(std::span<const StakeRow> rows) {
  int64_t sum = 0;
  for (const StakeRow& row : rows)
    sum += row.fixed.value_or(0);
  return sum;
}

size_t FreeCount(std::span<const StakeRow> rows) {
  return static_cast<size_t>(std::count_if(rows.begin(), rows.end(), Free));
}

StakePlan& Refuse(StakePlan& plan, const char* message) {
  plan.code = result::kFailed;
  plan.message = message;
  return plan;
}

StakePlan& Finish(StakePlan& plan, std::span<const StakeRow> rows) {
  plan.total = 0;
  for (const int64_t amount : plan.amounts)
    plan.total += amount;
  plan.spread = SpreadOf(rows, plan.amounts);
  return plan;
}

// The smallest multiple of 100 whose payout at the odds reaches the wanted return.
int64_t StakeReturning(int64_t wanted, double odds) {
  int64_t amount = CeilToUnit(static_cast<int64_t>(std::ceil(static_cast<double>(wanted) / odds)));
  while (PayoutAmount(amount, odds) < wanted)
    amount += kUnit;
  return amount;
}

// Runs a plan's body on the plan with the fixed rows in place, after the checks every plan makes:
// fixed amounts in hundreds and something to buy (a row to share the money, unless fixed rows suffice).
template <typename Body>
StakePlan Planned(std::span<const StakeRow> rows, bool needs_shared_row, Body&& body) {
  try {
    StakePlan plan = Start(rows);
    if (plan.code != result::kOk)
      return plan;
    if (FreeCount(rows) == 0 && (needs_shared_row || FixedSum(rows) == 0))
      return Refuse(plan, "配分すべき買い目がありません");
    return body(plan);
  } catch (const std::exception&) {
    StakePlan failed;
    failed.code = result::kException;
    failed.message = "資金配分例外エラー";
    return failed;
  }
}

}  // namespace

KellySettings KellySettings::FromConfig(const TConfig& config) {
  KellySettings s;
  if (config.StakeKellyFraction > 0)
    s.fraction = std::min(config.StakeKellyFraction, 100) / 100.0;
  if (config.StakeBankroll >= 0)
    s.bankroll = config.StakeBankroll;
  if (config.StakeRowCap >= 0)
    s.row_cap = config.StakeRowCap;
  if (config.StakeRaceCap >= 0)
    s.race_cap = config.StakeRaceCap;
  return s;
}

KellyBankroll KellyBankrollOf(const TConfig& config, bool local) {
  KellyBankroll bankroll;
  bankroll.yen = KellySettings::FromConfig(config).bankroll;
  if (!config.StakeKellyBankrollFromBalance)
    return bankroll;
  const std::string& as_of = local ? config.NARLatestUpdateTime : config.IpatLatestUpdateTime;
  if (as_of.empty()) {
    bankroll.source = KellyBankroll::kNoBalance;
    return bankroll;
  }
  bankroll.source = KellyBankroll::kBalance;
  bankroll.yen = local ? config.NARLatestGendogaku : config.IpatLatestGendogaku;
  bankroll.as_of = as_of;
  return bankroll;
}

PayoutSpread SpreadOf(std::span<const StakeRow> rows, std::span<const int64_t> amounts) {
  PayoutSpread spread;
  spread.returns.assign(rows.size(), 0);
  int bought = 0;
  double sum = 0, expected = 0;
  bool any_probability = false;
  for (size_t i = 0; i < rows.size() && i < amounts.size(); ++i) {
    if (amounts[i] <= 0)
      continue;
    const int64_t back = PayoutAmount(amounts[i], rows[i].odds);
    spread.returns[i] = back;
    spread.min = bought == 0 ? back : std::min(spread.min, back);
    spread.max = bought == 0 ? back : std::max(spread.max, back);
    ++bought;
    sum += static_cast<double>(back);
    expected += rows[i].probability * static_cast<double>(back);
    any_probability = any_probability || rows[i].probability > 0;
  }
  if (bought > 0)
    spread.mean = sum / bought;
  if (any_probability)
    spread.expected_return = expected;
  return spread;
}

StakePlan PlanEqualStake(std::span<const StakeRow> rows, int64_t unit, int rounding, int64_t minimum) {
  return Planned(rows, false, [&](StakePlan& plan) -> StakePlan {
    const int clamped = static_cast<int>(std::clamp<int64_t>(unit, 0, std::numeric_limits<int>::max()));
    const int64_t amount = std::max<int64_t>(RoundTo100(clamped, rounding), MinimumOf(minimum));
    for (size_t i = 0; i < rows.size(); ++i) {
      if (Free(rows[i]))
        plan.amounts[i] = amount;
    }
    return Finish(plan, rows);
  });
}

StakePlan PlanEqualPayout(std::span<const StakeRow> rows, int64_t total, int64_t minimum) {
  return Planned(rows, true, [&](StakePlan& plan) -> StakePlan {
    const size_t free = FreeCount(rows);
    const int64_t floor = MinimumOf(minimum);
    int64_t rest = CeilToUnit(total) - FixedSum(rows);
    if (rest < floor * static_cast<int64_t>(free))
      return Refuse(plan, "配分資金不足です");
    // THaibun keeps 100 yen per row; rows it leaves under a higher minimum get the minimum and the
    // others are split again over what remains.
    std::vector<bool> pinned(rows.size(), false);
    for (bool again = true; again;) {
      THaibun haibun;
      haibun.SetItemCount(static_cast<int>(rows.size()));
      for (size_t i = 0; i < rows.size(); ++i)
        haibun.SetItem(static_cast<int>(i), Free(rows[i]) && !pinned[i], rows[i].odds);
      if (const int code = haibun.DistributeEqualPayout(rest); code != result::kOk)
        return Refuse(plan, "配分資金不足です");
      again = false;
      for (size_t i = 0; i < rows.size(); ++i) {
        if (!Free(rows[i]) || pinned[i])
          continue;
        plan.amounts[i] = haibun.AmountOf(static_cast<int>(i));
        if (plan.amounts[i] < floor) {
          pinned[i] = true;
          plan.amounts[i] = floor;
          rest -= floor;
          again = true;
        }
      }
    }
    return Finish(plan, rows);
  });
}

StakePlan PlanTargetProfit(std::span<const StakeRow> rows, int64_t target, int64_t minimum) {
  return Planned(rows, false, [&](StakePlan& plan) -> StakePlan {
    const size_t free = FreeCount(rows);
    const int64_t fixed = FixedSum(rows);
    const char* const unreachable = "目標利益に届く配分はありません";
    const int64_t floor = MinimumOf(minimum);
    double inverse_sum = 0;
    for (const StakeRow& row : rows)
      inverse_sum += Free(row) ? 1 / row.odds : 0;
    if (inverse_sum >= 1)
      return Refuse(plan, unreachable);

    // Every total T satisfying T = fixed + Σ stake(T + target) is at least the unrounded solution, so
    // the search for the least one starts there; the totals only grow, one step at least 100 yen.
    const double lower =
        (static_cast<double>(fixed) + static_cast<double>(target) * inverse_sum) / (1 - inverse_sum);
    if (lower > static_cast<double>(kMaxPlanTotal))
      return Refuse(plan, unreachable);
    int64_t total = std::max(fixed + floor * static_cast<int64_t>(free), FloorToUnit(lower));
    for (;;) {
      int64_t next = fixed;
      for (size_t i = 0; i < rows.size(); ++i) {
        if (Free(rows[i]))
          next += plan.amounts[i] = std::max(floor, StakeReturning(total + target, rows[i].odds));
      }
      if (next <= total)
        break;
      if (next > kMaxPlanTotal)
        return Refuse(plan, unreachable);
      total = next;
    }
    Finish(plan, rows);
    // A fixed row that is bought must carry the target as well.
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].fixed && plan.amounts[i] > 0 && plan.spread.returns[i] < plan.total + target)
        return Refuse(plan, unreachable);
    }
    return plan;
  });
}

StakePlan PlanKelly(std::span<const StakeRow> rows, const KellySettings& settings, int64_t minimum) {
  return Planned(rows, false, [&](StakePlan& plan) -> StakePlan {
    if (settings.bankroll <= 0)
      return Refuse(plan, "ケリー配分の資金がありません");
    const int64_t floor = MinimumOf(minimum);
    std::vector<double> stakes(rows.size(), 0);
    double sum = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      const StakeRow& row = rows[i];
      const double ev = row.odds * row.probability;
      if (!Free(row) || row.odds <= 1 || ev <= 1)
        continue;
      const double kelly = settings.fraction * (ev - 1) / (row.odds - 1);
      stakes[i] =
          std::min(static_cast<double>(settings.bankroll) * kelly, static_cast<double>(settings.row_cap));
      sum += stakes[i];
    }
    // The fixed rows count against the race's cap first.
    const double room = static_cast<double>(std::max<int64_t>(settings.race_cap - FixedSum(rows), 0));
    const double scale = sum > room ? room / sum : 1;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!Free(rows[i]))
        continue;
      const int64_t amount = FloorToUnit(stakes[i] * scale);
      plan.amounts[i] = amount >= floor ? amount : 0;
    }
    Finish(plan, rows);
    if (plan.total == 0)
      return Refuse(plan, "期待値が1を超える買い目がありません");
    return plan;
  });
}

}  // namespace turfline
