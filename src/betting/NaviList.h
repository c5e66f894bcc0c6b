#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "betting/Staking.h"
#include "foundation/UserDialogs.h"

namespace turfline {

class TConfig;
class TErrorLog;

// One combination row of the bet navigator.
struct NaviRow {
  int bet_type = 0;
  int first = 0, second = 0, third = 0;
  double odds = 0;  // one decimal; 0 = no odds
  bool ticked = true;
  int64_t amount = 0;
  int64_t payout = 0;
  bool extraction = true;  // passes the odds condition
  bool fixed = false;      // the user typed the amount: every distribution keeps it
};

// The payout shown for an amount at decimal odds, capped at 99999999.
int64_t DisplayedPayout(int64_t amount, double odds);

// The odds condition of extraction (TfraChushutsuJoken): the texts of the lower and upper odds edits
// and the range tick.
struct TOddsCondition {
  std::string lower_text;
  std::string upper_text;
  bool range = false;

  // False, after the warning "オッズの範囲指定が不正です", when a range is given whose lower value
  // exceeds its upper value.
  bool CheckOddsRange(IUserDialogs& dialogs) const;
  // Odds (rounded to one decimal) within the condition; odds of 0 never match.
  bool OddsMatch(double odds) const;
};

// The value condition beside the odds condition: rows whose expected value (one per row, in row order,
// as TValueModel::ExpectedValueOf gives it, before or after the plan's stake) is at least the minimum.
struct TValueCondition {
  double minimum = 0;
  std::span<const double> values;

  bool Match(size_t row) const { return row < values.size() && values[row] >= minimum; }

  // The extraction's expected-value edit: yen back per 100 yen staked, as a minimum per yen; nullopt for
  // an empty edit. False after the warning "期待値の値が不正です" when the text is no such number.
  static bool ParseMinimum(std::string_view text, std::optional<double>& minimum, IUserDialogs& dialogs);
};

// How the automatic distribution should split the money: the two distributions of THaibun, or the
// staking plans beside them.
struct DistributionChoice {
  enum Mode { kEqualStake = 0, kEqualPayout = 2, kTargetProfit = 3, kKelly = 4 };
  int mode = kEqualPayout;
  int64_t unit_price = 100;  // 均等買い
  int64_t total = 10000;     // 均等払い戻し
  int rounding = 2;          // of the unit price to 100 yen: 0 up, 1 down, else nearest
  int64_t target = 1000;     // 目標利益: the profit on every hit row
  int64_t minimum = 100;     // 最低金額 of every bought row
  KellySettings kelly{};
};

// The staking plan of a choice over the rows (each row's probability as ExpectedValueOf gives it).
StakePlan PlanDistribution(const DistributionChoice& choice, std::span<const StakeRow> rows);

// Where a refused action sends the focus.
enum class NaviFocus {
  kNone,
  kUnitPrice,
  kTotal,
  kLowerOdds,
  kGrid,
  kExpectedValue,
  kTarget,
  kKellyFraction
};

// TNaviList: the rows of the bet navigator as data, with the two tools that act on them (extraction
// and automatic distribution), the manual amount rule and the totals. Messages go through the dialogs
// given to each call; in silent mode the distribution shows none. The log and settings may be null.
class TNaviList {
 public:
  struct Totals {
    int count = 0;
    int64_t amount = 0;
  };

  TNaviList(TErrorLog* log, TConfig* config) : log_(log), config_(config) {}

  // A new list: every row ticked, extraction flag 1, amounts kept as given; the distribution-applied
  // flag is cleared.
  void Show(std::vector<NaviRow> rows);
  const std::vector<NaviRow>& rows() const { return rows_; }
  void SetTicked(size_t index, bool ticked) { rows_.at(index).ticked = ticked; }
  // The same rows in another order: new row i is old row order[i]. False (rows kept) when order is not
  // a permutation of the rows.
  bool Reorder(std::span<const size_t> order);
  // New odds for every row (one per row, decimal); payouts are recomputed and, when the amounts came from
  // the distribution, it runs again silently with the last choice (probabilities as Distribute takes them).
  void RefreshOdds(std::span<const double> odds, bool odds_loaded, IUserDialogs& dialogs,
                   std::span<const double> probabilities = {});

  // btnKaimeChushutsuClick. running_per_frame[f]: running runners of frame f (1–8). With a value
  // condition a row must meet both. Returns false when the condition is refused.
  bool Extract(const TOddsCondition& condition, const std::array<int, 9>& running_per_frame,
               IUserDialogs& dialogs, NaviFocus* focus = nullptr, const TValueCondition* value = nullptr);

  // btnHaibunClick. odds_loaded: the race's win odds are on sale. Returns 0, or -900 when a check stops
  // it (the amounts stay), or -999. Equal stake and equal payout without fixed rows and a minimum above
  // 100 yen are THaibun's; the other choices are staking plans, whose refusal leaves only the fixed rows
  // funded and stands as plan_refusal until a plan is made or an amount typed. probabilities: one per
  // row, for the Kelly plan and the expected return.
  int Distribute(const DistributionChoice& choice, bool odds_loaded, bool silent, IUserDialogs& dialogs,
                 NaviFocus* focus = nullptr, std::span<const double> probabilities = {});

  // grdNaviCellValidate on the amount column: false after the warning when amount is not a multiple of
  // 100 (or negative). The row's amount is fixed from then on.
  bool SetManualAmount(size_t index, int64_t amount, IUserDialogs& dialogs);
  // The row's amount is the distribution's again; false when it was not fixed.
  bool ReleaseFixed(size_t index);
  // Every fixed row released; how many there were.
  int ReleaseAllFixed();

  Totals totals() const;
  bool distribution_applied() const { return distribution_applied_; }
  const DistributionChoice& last_choice() const { return last_choice_; }
  // Why the last staking plan could not be made; empty when it was, or the user has typed since.
  const std::string& plan_refusal() const { return plan_refusal_; }

 private:
  int DistributeChecked(const DistributionChoice& choice, bool odds_loaded, bool silent,
                        IUserDialogs& dialogs, NaviFocus& focus, std::span<const double> probabilities);
  // The choice remembered in the settings as the card will show it next time.
  void StoreChoice(const DistributionChoice& choice);
  // A staking plan's amounts, or its refusal.
  int ApplyPlan(const DistributionChoice& choice, bool silent, IUserDialogs& dialogs, NaviFocus& focus,
                std::span<const double> probabilities);

  TErrorLog* log_;
  TConfig* config_;
  std::vector<NaviRow> rows_;
  bool distribution_applied_ = false;
  DistributionChoice last_choice_;
  std::string plan_refusal_;
};

}  // namespace turfline
