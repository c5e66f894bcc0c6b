#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "history/CombinationSet.h"

// Judging the lines of the history files against the races' payout records.
namespace turfline {

class TReadStructure;

// The payout record (HR) of a race by its 12-character key.
class IPayoutLookup {
 public:
  virtual ~IPayoutLookup() = default;
  // The record, valid until the next call; nothing when the race has no payout record yet.
  virtual std::optional<std::string_view> Find(std::string_view race_key) = 0;
};

// Payout records from the database. The last answer is kept and reused while the same race is asked for
// again, so a run of lines of one race costs one look-up. REQUIRES: db outlives this object.
class TDatabasePayouts final : public IPayoutLookup {
 public:
  explicit TDatabasePayouts(TReadStructure& db) : db_(db) {}
  std::optional<std::string_view> Find(std::string_view race_key) override;
  int lookups() const { return lookups_; }

 private:
  TReadStructure& db_;
  bool opened_ = false;
  std::string last_key_;
  std::optional<std::string> last_record_;
  int lookups_ = 0;
};

struct Judgement {
  int hits = 0;
  int64_t payout = 0;
  int refunds = 0;
  int64_t refund_amount = 0;
};

// Hits and refunds of the combinations of a line of bet_type bought with units of 100 yen.
Judgement JudgeCombinations(const TCombinationSet& set, int bet_type, int64_t units,
                            std::string_view hr_record);

inline constexpr int64_t kHistoryNumberLimit = 1'000'000'000'000'000;
// A whole number of a history item, kept within ±kHistoryNumberLimit; 0 when it is not one.
int64_t HistoryNumber(std::string_view item);

inline constexpr size_t kHistoryItems = 24;

// What JudgeHistoryLine throws when building a line's combination set failed, so the caller can say it
// was the set and not the judging.
class CombinationExpansionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Judges one history line given as its items: pads it to 24 items, counts its combinations and purchase
// the first time, and fills the judged flag, hits, payout, refunds and refund amount once the race's
// payouts are known. A line without selections, or already judged, is left as it is (padding aside).
// Returns true when the items changed.
bool JudgeHistoryLine(std::vector<std::string>& items, TCombinationSet& set, IPayoutLookup& payouts);

}  // namespace turfline
