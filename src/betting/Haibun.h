#pragma once

#include <cstdint>
#include <vector>

namespace turfline {

class TErrorLog;

// THaibun: the even-payout split of a total over the navigator's rows, so that every included row pays
// back about the same. One item per row in row order; the log (may be null) receives the failures.
class THaibun {
 public:
  explicit THaibun(TErrorLog* log = nullptr) : log_(log) {}

  void SetItemCount(int count);
  // An item is included when it is ticked and its odds are above 0. REQUIRES: 0 <= index < count.
  void SetItem(int index, bool ticked, double odds);
  // Splits total yen in 100-yen units: every included item gets at least 100, the rest follows the
  // inverse odds, and the last hundreds go one at a time to the item that would then pay the least. A
  // total that is not a multiple of 100 is rounded up. Returns 0, -900 (nothing included, or less than
  // 100 per included item) or -999.
  int DistributeEqualPayout(int64_t total);
  int64_t AmountOf(int index) const { return items_[index].amount; }

 private:
  struct Item {
    bool included = false;
    double odds = 0;
    double weight = 0;
    int64_t amount = 0;
  };
  int Distribute(int64_t total);
  void Log(int code, const char* text);

  TErrorLog* log_;
  std::vector<Item> items_;
};

}  // namespace turfline
