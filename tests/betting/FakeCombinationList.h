/*
 * Stands in for ICombinationList in generator tests. AddCombination puts each combination into
 * canonical order, checks it against the RunnerField it was given and records only the accepted
 * ones, which tests read through entries(). The field is held by reference, so it must outlive the
 * list.
 */
#pragma once

#include <algorithm>
#include <tuple>
#include <vector>

#include "betting/CombinationGenerator.h"
#include "foundation/General.h"

namespace turfline::testing {

// A combination list over a plain field: every bet type on sale, validity by the race rules.
class FakeCombinationList final : public ICombinationList {
 public:
  struct Entry {
    int bet_type, first, second, third;
    friend bool operator==(const Entry&, const Entry&) = default;
    friend auto operator<=>(const Entry&, const Entry&) = default;
  };

  explicit FakeCombinationList(const RunnerField& field) : field_(field) {}

  void ClearCombinationList(int capacity) override {
    entries_.clear();
    cleared_capacity_ = capacity;
  }
  // Unordered bet types are normalised first, so 3-1-2 for kSanrenpuku is stored as 1-2-3 and 5-2
  // for kUmaren as 2-5. The validity check then requires ascending order.
  bool AddCombination(int bet_type, int first, int second, int third) override {
    if (bet_type == kSanrenpuku) {
      const Triple t = SortTriple(first, second, third);
      first = t.first, second = t.second, third = t.third;
    } else if (bet_type == kUmaren || bet_type == kWide || bet_type == kWakuren) {
      std::tie(first, second) = OrderPair(first, second);
    }
    if (!IsValidCombination(bet_type, first, second, third))
      return false;
    entries_.push_back({bet_type, first, second, third});
    return true;
  }
  bool IsValidCombination(int bet_type, int a, int b, int c) const override {
    // A runner number beyond the registered count is refused for every bet type, even in the
    // unused third slot of a pair.
    const int n = field_.registered;
    if (a > n || b > n || c > n)
      return false;
    const auto run = [&](int h) { return field_.IsRunning(h); };
    switch (bet_type) {
      case kTansho:
      case kFukusho:
        return run(a);
      case kWakuren: {
        const auto counts = field_.RunningPerFrame();
        if (a < 1 || b < 1 || a > 8 || b > 8)
          return false;
        // Frames run from 1 to 8. A same-frame pair needs two running runners in that frame, while
        // a pair of frames needs one in each, with the lower frame first.
        return a == b ? counts[a] >= 2 : b > a && counts[a] > 0 && counts[b] > 0;
      }
      case kUmaren:
      case kWide:
        return a > 0 && a < b && run(a) && run(b);
      case kUmatan:
        return a > 0 && b > 0 && a != b && run(a) && run(b);
      case kSanrenpuku:
        return a > 0 && a < b && b < c && run(a) && run(b) && run(c);
      case kSanrentan:
        return a > 0 && b > 0 && c > 0 && a != b && b != c && a != c && run(a) && run(b) && run(c);
      default:
        return false;
    }
  }
  int CombinationCount() const override {
    // The reported count stops at kCombinationCapacity, though entries_ keeps everything added.
    return static_cast<int>(std::min<size_t>(entries_.size(), kCombinationCapacity));
  }

  const std::vector<Entry>& entries() const { return entries_; }
  int cleared_capacity() const { return cleared_capacity_; }

 private:
  const RunnerField& field_;
  std::vector<Entry> entries_;
  // Stays -1 until ClearCombinationList is called, so a test can tell whether the list was
  // cleared.
  int cleared_capacity_ = -1;
};

}  // namespace turfline::testing
