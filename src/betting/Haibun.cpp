#include "betting/Haibun.h"

#include <cmath>
#include <exception>
#include <queue>
#include <utility>

#include "foundation/ErrorLog.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"

namespace turfline {

namespace {
constexpr int64_t kUnit = 100;
}

void THaibun::SetItemCount(int count) {
  items_.assign(count < 0 ? 0 : count, Item{});
}

void THaibun::SetItem(int index, bool ticked, double odds) {
  Item& item = items_[index];
  item.included = ticked && odds > 0;
  item.odds = odds;
}

void THaibun::Log(int code, const char* text) {
  if (log_ != nullptr)
    log_->LogError(code, "資金配分クラス - 均等払戻配分", "", text);
}

int THaibun::DistributeEqualPayout(int64_t total) {
  try {
    return Distribute(total);
  } catch (const std::exception&) {
    Log(result::kException, "資金配分例外エラー");
    return result::kException;
  }
}

int THaibun::Distribute(int64_t total) {
  int64_t included = 0;
  for (const Item& item : items_)
    included += item.included ? 1 : 0;
  if (included == 0) {
    Log(result::kFailed, "配分すべき買い目がありません");
    return result::kFailed;
  }
  if (total < kUnit * included) {
    Log(result::kFailed, "配分資金不足です");
    return result::kFailed;
  }
  for (Item& item : items_) {
    item.amount = item.included ? kUnit : 0;
    item.weight = 0;
  }
  if (total == kUnit * included)
    return result::kOk;

  double inverse_sum = 0;
  for (const Item& item : items_) {
    if (item.included)
      inverse_sum += 1 / item.odds;
  }
  const double minimum_share = static_cast<double>(kUnit) / static_cast<double>(total);
  double positive_inverse_sum = 0;
  for (Item& item : items_) {
    if (!item.included)
      continue;
    item.weight = (1 / item.odds) / inverse_sum - minimum_share;
    if (item.weight > 0)
      positive_inverse_sum += 1 / item.odds;
  }
  // Rows whose even share is worth less than the minimum keep 100; the rest shares what is left.
  const int64_t spare = total - kUnit * included;
  int64_t assigned = 0;
  for (Item& item : items_) {
    if (item.weight > 0) {
      item.weight = (1 / item.odds) / positive_inverse_sum;
      item.amount =
          static_cast<int64_t>(std::floor(item.weight * static_cast<double>(spare) / kUnit)) * kUnit + kUnit;
    }
    assigned += item.amount;
  }

  // The last hundreds, one at a time, to the item whose payout after 100 more is lowest (the earlier on
  // equal payouts). A heap keeps this fast on lists of thousands of rows.
  using Candidate = std::pair<int64_t, size_t>;  // payout after 100 more, index
  std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> lowest;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].weight > 0)
      lowest.emplace(PayoutAmount(items_[i].amount + kUnit, items_[i].odds), i);
  }
  for (int64_t rest = total - assigned; rest > 0 && !lowest.empty(); rest -= kUnit) {
    const size_t i = lowest.top().second;
    lowest.pop();
    items_[i].amount += kUnit;
    lowest.emplace(PayoutAmount(items_[i].amount + kUnit, items_[i].odds), i);
  }
  return result::kOk;
}

}  // namespace turfline
