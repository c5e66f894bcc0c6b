#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

// How the automatic distribution should split the money.
struct DistributionChoice {
  enum Mode { kEqualStake = 0, kEqualPayout = 2 };
  int mode = kEqualPayout;
  int64_t unit_price = 100;  // 均等買い
  int64_t total = 10000;     // 均等払い戻し
  int rounding = 2;          // of the unit price to 100 yen: 0 up, 1 down, else nearest
};

// Where a refused action sends the focus.
enum class NaviFocus { kNone, kUnitPrice, kTotal, kLowerOdds, kGrid, kExpectedValue };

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
  // the distribution, it runs again silently with the last choice.
  void RefreshOdds(std::span<const double> odds, bool odds_loaded, IUserDialogs& dialogs);

  // btnKaimeChushutsuClick. running_per_frame[f]: running runners of frame f (1–8). With a value
  // condition a row must meet both. Returns false when the condition is refused.
  bool Extract(const TOddsCondition& condition, const std::array<int, 9>& running_per_frame,
               IUserDialogs& dialogs, NaviFocus* focus = nullptr, const TValueCondition* value = nullptr);

  // btnHaibunClick. odds_loaded: the race's win odds are on sale. Returns 0, or -900 when a check stops
  // it (the amounts stay), or -999.
  int Distribute(const DistributionChoice& choice, bool odds_loaded, bool silent, IUserDialogs& dialogs,
                 NaviFocus* focus = nullptr);

  // grdNaviCellValidate on the amount column: false after the warning when amount is not a multiple of
  // 100 (or negative).
  bool SetManualAmount(size_t index, int64_t amount, IUserDialogs& dialogs);

  Totals totals() const;
  bool distribution_applied() const { return distribution_applied_; }

 private:
  int DistributeChecked(const DistributionChoice& choice, bool odds_loaded, bool silent,
                        IUserDialogs& dialogs, NaviFocus& focus);

  TErrorLog* log_;
  TConfig* config_;
  std::vector<NaviRow> rows_;
  bool distribution_applied_ = false;
  DistributionChoice last_choice_;
};

}  // namespace turfline
