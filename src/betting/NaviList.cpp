/*
 * Holds the bet navigator's rows and the two tools that act on them. Extract sets each row's
 * extraction flag from the odds condition and an optional value condition, then ticks rows from
 * that flag. Distribute runs DistributeChecked inside a catch; DistributeChecked validates the
 * choice and stores it in the settings, then either computes equal stake or equal payout (through
 * THaibun) itself or hands the rows to ApplyPlan for a staking plan. distribution_applied_ and
 * last_choice_ let RefreshOdds repeat the last distribution silently when odds change;
 * SetManualAmount fixes a row and clears that flag. plan_refusal_ keeps the last plan's refusal
 * until a plan succeeds or an amount is typed.
 */
#include "betting/NaviList.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string_view>

#include "betting/Haibun.h"
#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "foundation/Text.h"

namespace turfline {

namespace {

constexpr int64_t kMaxDisplayedPayout = 99999999;
// Default upper bounds set before the upper text is parsed: the range check uses 999999, while
// matching uses a value whose tenths round to 10000000.
constexpr double kUpperOddsWhenBlank = 999999.9999;
constexpr double kUpperOddsCheckWhenBlank = 999999;
// The bet type whose rows Extract also checks against the running runners of their frames.
constexpr int kBracketQuinella = 3;

void Warn(IUserDialogs& dialogs, std::string_view text) {
  dialogs.Show(DialogKind::kWarning, text, DialogButtons::kOk);
}

// Odds as whole tenths, so that the comparisons of extraction are exact.
int64_t Tenths(double value) {
  // For example 12.3 becomes 123, so a bound of "12.3" and odds of 12.3 compare equal despite
  // floating-point error.
  return std::llround(value * 10);
}

// Keeps values that the settings store as int from wrapping when an int64 amount is out of range.
int ClampToInt(int64_t value) {
  return static_cast<int>(
      std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

int64_t DisplayedPayout(int64_t amount, double odds) {
  return std::min(PayoutAmount(amount, odds), kMaxDisplayedPayout);
}

// Any mode other than the three named ones, kEqualPayout included, falls to the equal-payout plan.
StakePlan PlanDistribution(const DistributionChoice& choice, std::span<const StakeRow> rows) {
  switch (choice.mode) {
    case DistributionChoice::kEqualStake:
      return PlanEqualStake(rows, choice.unit_price, choice.rounding, choice.minimum);
    case DistributionChoice::kTargetProfit:
      return PlanTargetProfit(rows, choice.target, choice.minimum);
    case DistributionChoice::kKelly:
      return PlanKelly(rows, choice.kelly, choice.minimum);
    default:
      return PlanEqualPayout(rows, choice.total, choice.minimum);
  }
}

// Only range mode is checked: lower "10" with upper "5" warns and returns false, while an empty
// upper keeps 999999 as the bound.
bool TOddsCondition::CheckOddsRange(IUserDialogs& dialogs) const {
  if (!range)
    return true;
  double lower = 0;
  double upper = kUpperOddsCheckWhenBlank;
  ParseDecimalText(lower_text, lower);
  ParseDecimalText(upper_text, upper);
  if (lower <= upper)
    return true;
  Warn(dialogs, "オッズの範囲指定が不正です");
  return false;
}

// Without range only the lower bound applies: with lower "5.0", odds of 4.9 (49 tenths) fail
// against 50. Odds of 0 mean no odds and never match.
bool TOddsCondition::OddsMatch(double odds) const {
  const int64_t value = Tenths(odds);
  if (value == 0)
    return false;
  double lower = 0;
  double upper = kUpperOddsWhenBlank;
  ParseDecimalText(lower_text, lower);
  ParseDecimalText(upper_text, upper);
  if (range)
    return Tenths(lower) <= value && value <= Tenths(upper);
  return value >= Tenths(lower);
}

// "120" yields a minimum of 1.2 per yen; negative values, NaN (through the negated comparison) and
// values above a million are refused with the warning. An empty edit leaves minimum empty and
// still succeeds.
bool TValueCondition::ParseMinimum(std::string_view text, std::optional<double>& minimum,
                                   IUserDialogs& dialogs) {
  minimum.reset();
  const std::string_view trimmed = TrimAsciiBlanks(text);
  if (trimmed.empty())
    return true;
  double per_hundred = 0;
  if (!ParseDecimalText(trimmed, per_hundred) || !(per_hundred >= 0) || per_hundred > 1e6) {
    Warn(dialogs, "期待値の値が不正です");
    return false;
  }
  minimum = per_hundred / 100;
  return true;
}

// The permutation is validated in full before anything moves, so a duplicate or out-of-range index
// leaves rows_ untouched. With order {2,0,1}, new row 0 is old row 2.
bool TNaviList::Reorder(std::span<const size_t> order) {
  if (order.size() != rows_.size())
    return false;
  std::vector<bool> seen(rows_.size());
  for (size_t from : order) {
    if (from >= rows_.size() || seen[from])
      return false;
    seen[from] = true;
  }
  std::vector<NaviRow> reordered;
  reordered.reserve(rows_.size());
  for (size_t from : order)
    reordered.push_back(rows_[from]);
  rows_ = std::move(reordered);
  return true;
}

// The distribution flag is cleared so that RefreshOdds does not overwrite the amounts given here.
void TNaviList::Show(std::vector<NaviRow> rows) {
  rows_ = std::move(rows);
  for (NaviRow& row : rows_) {
    row.ticked = true;
    row.extraction = true;
    row.payout = DisplayedPayout(row.amount, row.odds);
  }
  distribution_applied_ = false;
  plan_refusal_.clear();
}

void TNaviList::RefreshOdds(std::span<const double> odds, bool odds_loaded, IUserDialogs& dialogs,
                            std::span<const double> probabilities) {
  // Only the overlap is updated: extra odds are ignored, and rows beyond the span keep their old
  // odds.
  for (size_t i = 0; i < rows_.size() && i < odds.size(); ++i) {
    rows_[i].odds = odds[i];
    rows_[i].payout = DisplayedPayout(rows_[i].amount, rows_[i].odds);
  }
  if (distribution_applied_)
    Distribute(last_choice_, odds_loaded, true, dialogs, nullptr, probabilities);
}

// The focus is reset first, so callers see kNone unless the odds range is refused; a refused range
// changes no row.
bool TNaviList::Extract(const TOddsCondition& condition, const std::array<int, 9>& running_per_frame,
                        IUserDialogs& dialogs, NaviFocus* focus, const TValueCondition* value) {
  if (focus != nullptr)
    *focus = NaviFocus::kNone;
  if (!condition.CheckOddsRange(dialogs)) {
    if (focus != nullptr)
      *focus = NaviFocus::kLowerOdds;
    return false;
  }
  try {
    for (size_t i = 0; i < rows_.size(); ++i)
      rows_[i].extraction = condition.OddsMatch(rows_[i].odds) && (value == nullptr || value->Match(i));
    if (config_ != nullptr) {
      config_->NaviJokenOdds = condition.lower_text;
      config_->NaviJokenOdds2 = condition.upper_text;
      config_->NaviJokenOddsRange = condition.range;
    }
    // Frames outside 1–8 count as having no running runners.
    const auto running = [&](int frame) { return frame >= 1 && frame <= 8 ? running_per_frame[frame] : 0; };
    // Ticks follow the extraction flag, so manual ticks are overwritten. A bracket-quinella row is
    // unticked when either frame has no runner, or when it is a same-frame pair (e.g. 3-3) with
    // fewer than two runners running in that frame.
    for (NaviRow& row : rows_) {
      row.ticked = row.extraction;
      if (row.bet_type != kBracketQuinella)
        continue;
      if (running(row.first) == 0 || running(row.second) == 0 ||
          (row.first == row.second && running(row.first) < 2))
        row.ticked = false;
    }
  } catch (const std::exception&) {
    if (log_ != nullptr)
      log_->ReportError(result::kException, "馬券ナビ - 買い目抽出", "", "");
    return false;
  }
  // No match only warns; the extraction still counts as done.
  if (totals().count == 0)
    Warn(dialogs, "条件に一致する買い目はありません");
  return true;
}

// An exception becomes result::kException after logging. The focus is written on every path, kNone
// on success.
int TNaviList::Distribute(const DistributionChoice& choice, bool odds_loaded, bool silent,
                          IUserDialogs& dialogs, NaviFocus* focus, std::span<const double> probabilities) {
  NaviFocus where = NaviFocus::kNone;
  int code;
  try {
    code = DistributeChecked(choice, odds_loaded, silent, dialogs, where, probabilities);
  } catch (const std::exception&) {
    if (log_ != nullptr)
      log_->ReportError(result::kException, "馬券ナビ - 自動配分", "", "");
    code = result::kException;
  }
  if (focus != nullptr)
    *focus = where;
  return code;
}

// Checks run in order, and the first failure returns kFailed with its focus; silent only
// suppresses the warning. A refusal before ApplyPlan leaves every amount as it was.
int TNaviList::DistributeChecked(const DistributionChoice& choice, bool odds_loaded, bool silent,
                                 IUserDialogs& dialogs, NaviFocus& focus,
                                 std::span<const double> probabilities) {
  const auto refuse = [&](std::string_view text, NaviFocus where) {
    if (!silent)
      Warn(dialogs, text);
    focus = where;
    return result::kFailed;
  };
  const bool equal_stake = choice.mode == DistributionChoice::kEqualStake;
  const bool target = choice.mode == DistributionChoice::kTargetProfit;
  const bool kelly = choice.mode == DistributionChoice::kKelly;
  const int ticked = totals().count;
  if (ticked == 0)
    return refuse("配分すべき買い目がありません", NaviFocus::kNone);
  // Without odds only equal stake can be computed.
  if (!odds_loaded && !equal_stake)
    return refuse(target  ? "オッズデータがない時に目標利益配分は指定できません"
                  : kelly ? "オッズデータがない時にケリー配分は指定できません"
                          : "オッズデータがない時に均等払い戻し配分は指定できません",
                  NaviFocus::kNone);
  if (equal_stake && choice.unit_price < 10)
    return refuse("投票単価は10円以上を入力して下さい", NaviFocus::kUnitPrice);
  if (choice.mode == DistributionChoice::kEqualPayout) {
    if (choice.total < 100)
      return refuse("トータル金額は100円以上を入力して下さい", NaviFocus::kTotal);
    if (choice.total % 10 != 0)
      return refuse("トータル金額は10円単位で入力して下さい", NaviFocus::kTotal);
    // Each ticked row needs at least 100 yen, so 5 ticked rows need a total of at least 500.
    if (choice.total < int64_t{100} * ticked)
      return refuse("買い目に配分できるだけの金額を入力してください", NaviFocus::kTotal);
  }
  if (kelly) {
    // Written negated so that NaN is refused as well.
    if (!(choice.kelly.fraction > 0 && choice.kelly.fraction <= 1))
      return refuse("ケリー比率は1～100%で入力して下さい", NaviFocus::kKellyFraction);
    // An empty probability span is refused here too.
    if (std::none_of(probabilities.begin(), probabilities.end(), [](double p) { return p > 0; }))
      return refuse("期待値を求める確率がありません", NaviFocus::kNone);
  }
  // The choice is remembered even when THaibun or the plan then fails.
  StoreChoice(choice);
  const bool any_fixed =
      std::any_of(rows_.begin(), rows_.end(), [](const NaviRow& row) { return row.fixed; });
  // Staking plans, any fixed row, or a minimum above 100 go to ApplyPlan; only plain equal stake
  // and equal payout are computed below.
  if (target || kelly || any_fixed || choice.minimum > 100)
    return ApplyPlan(choice, silent, dialogs, focus, probabilities);
  if (equal_stake) {
    // Every ticked row gets the same unit price, rounded to 100 yen by choice.rounding; unticked
    // rows get 0.
    const int64_t amount = RoundTo100(ClampToInt(choice.unit_price), choice.rounding);
    for (NaviRow& row : rows_) {
      row.amount = row.ticked ? amount : 0;
      row.payout = DisplayedPayout(row.amount, row.odds);
    }
  } else {
    // THaibun receives every row by index with its tick and odds. On failure the focus goes to the
    // total, and no amount is copied back.
    THaibun haibun(log_);
    haibun.SetItemCount(static_cast<int>(rows_.size()));
    for (size_t i = 0; i < rows_.size(); ++i)
      haibun.SetItem(static_cast<int>(i), rows_[i].ticked, rows_[i].odds);
    const int code = haibun.DistributeEqualPayout(choice.total);
    if (code != result::kOk) {
      focus = NaviFocus::kTotal;
      return code;
    }
    for (size_t i = 0; i < rows_.size(); ++i) {
      rows_[i].amount = haibun.AmountOf(static_cast<int>(i));
      rows_[i].payout = DisplayedPayout(rows_[i].amount, rows_[i].odds);
    }
  }
  // Marks the amounts as the distribution's, so new odds rerun it.
  last_choice_ = choice;
  distribution_applied_ = true;
  plan_refusal_.clear();
  return result::kOk;
}

void TNaviList::StoreChoice(const DistributionChoice& choice) {
  if (config_ == nullptr)
    return;
  // StakeMode is 0 for the two THaibun modes and holds the mode itself for target profit and
  // Kelly.
  const bool staking =
      choice.mode == DistributionChoice::kTargetProfit || choice.mode == DistributionChoice::kKelly;
  // NaviHaibunType keeps the two values its readers know; the plans beyond them are kept beside it.
  if (!staking)
    config_->NaviHaibunType = choice.mode == DistributionChoice::kEqualStake
                                  ? DistributionChoice::kEqualStake
                                  : DistributionChoice::kEqualPayout;
  config_->StakeMode = staking ? choice.mode : 0;
  config_->NaviHaibunTanka = ClampToInt(choice.unit_price);
  config_->NaviHaibunTotalKingaku = ClampToInt(choice.total);
  config_->StakeTarget = ClampToInt(choice.target);
  config_->StakeMinimum = ClampToInt(choice.minimum);
  // Stored as a percentage: 0.25 becomes 25.
  config_->StakeKellyFraction = static_cast<int>(std::lround(choice.kelly.fraction * 100));
}

int TNaviList::ApplyPlan(const DistributionChoice& choice, bool silent, IUserDialogs& dialogs,
                         NaviFocus& focus, std::span<const double> probabilities) {
  std::vector<StakeRow> stakes;
  stakes.reserve(rows_.size());
  for (size_t i = 0; i < rows_.size(); ++i) {
    const NaviRow& row = rows_[i];
    // An unticked row is not bought, whatever it was fixed at.
    const bool fixed = row.fixed && row.ticked;
    // A row beyond the probability span gets probability 0.
    stakes.push_back({row.odds, i < probabilities.size() ? probabilities[i] : 0, row.ticked,
                      fixed ? std::optional<int64_t>(row.amount) : std::nullopt});
  }
  const StakePlan plan = PlanDistribution(choice, stakes);
  // The amounts now stand for the choice, also when it could not be made: the rows it would fund stay
  // empty, so nothing but what the user typed can be voted, and new odds try the plan again.
  last_choice_ = choice;
  distribution_applied_ = true;
  for (size_t i = 0; i < rows_.size(); ++i) {
    NaviRow& row = rows_[i];
    // Every fixed row keeps its amount, including an unticked one that the plan was told not to
    // treat as fixed.
    if (row.fixed)
      continue;
    // plan.amounts is read by row index.
    row.amount = plan.code == result::kOk ? plan.amounts[i] : 0;
    row.payout = DisplayedPayout(row.amount, row.odds);
  }
  if (plan.code == result::kOk) {
    plan_refusal_.clear();
    return result::kOk;
  }
  plan_refusal_ = plan.message;
  if (!silent)
    Warn(dialogs, plan.message);
  // Kelly and any other plan leave the focus at kNone.
  focus = choice.mode == DistributionChoice::kTargetProfit  ? NaviFocus::kTarget
          : choice.mode == DistributionChoice::kEqualPayout ? NaviFocus::kTotal
                                                            : NaviFocus::kNone;
  return plan.code;
}

// 250 is refused and 300 accepted; 0 is accepted and fixes the row at 0. Clearing the flag stops
// RefreshOdds from redistributing over the typed amount. at() throws for a bad index.
bool TNaviList::SetManualAmount(size_t index, int64_t amount, IUserDialogs& dialogs) {
  if (amount < 0 || amount % 100 != 0) {
    Warn(dialogs, "購入金額は100円単位でなければなりません");
    return false;
  }
  NaviRow& row = rows_.at(index);
  row.amount = amount;
  row.payout = DisplayedPayout(amount, row.odds);
  row.fixed = true;
  distribution_applied_ = false;
  plan_refusal_.clear();
  return true;
}

// The amount itself is kept until the next distribution overwrites it.
bool TNaviList::ReleaseFixed(size_t index) {
  NaviRow& row = rows_.at(index);
  const bool was = row.fixed;
  row.fixed = false;
  return was;
}

int TNaviList::ReleaseAllFixed() {
  int released = 0;
  for (size_t i = 0; i < rows_.size(); ++i)
    released += ReleaseFixed(i) ? 1 : 0;
  return released;
}

// Only ticked rows count; unticked rows' amounts are left out of the total.
TNaviList::Totals TNaviList::totals() const {
  Totals totals;
  for (const NaviRow& row : rows_) {
    if (!row.ticked)
      continue;
    ++totals.count;
    totals.amount += row.amount;
  }
  return totals;
}

}  // namespace turfline
