/*
 * Marks each runner whose win odds moved by more than a given percentage between a base snapshot
 * and the latest one. For kLastTenMinutes, BaseOf picks the newest earlier snapshot whose "hh:mm"
 * is at least ten minutes before the latest; otherwise, or when none qualifies, it uses the first
 * snapshot. Odds are integers in tenths, compared cell by cell.
 */
#include "race/OddsDrift.h"

#include <optional>
#include <string_view>

namespace turfline {
namespace {

// Minutes of the day of a snapshot's "hh:mm"; nothing when unreadable.
std::optional<int> MinuteOfDay(std::string_view time) {
  if (time.size() < 5 || time[2] != ':')
    return std::nullopt;
  for (size_t i : {0u, 1u, 3u, 4u}) {
    if (time[i] < '0' || time[i] > '9')
      return std::nullopt;
  }
  // "14:05" gives 14 × 60 + 5 = 845.
  return ((time[0] - '0') * 10 + (time[1] - '0')) * 60 + (time[3] - '0') * 10 + (time[4] - '0');
}

const OddsSnapshot& BaseOf(const std::vector<OddsSnapshot>& snapshots, DriftBase base) {
  if (base == DriftBase::kLastTenMinutes) {
    // With the latest at 14:05 (845), a snapshot at 13:55 (835) qualifies and one at 13:56 does
    // not. An unreadable latest time falls back to the first snapshot.
    if (const std::optional<int> latest = MinuteOfDay(snapshots.back().time)) {
      for (auto it = snapshots.rbegin() + 1; it != snapshots.rend(); ++it) {
        const std::optional<int> at = MinuteOfDay(it->time);
        if (at && *at <= *latest - 10)
          return *it;
      }
    }
  }
  return snapshots.front();
}

}  // namespace

std::vector<OddsDrift> WinOddsDrift(const std::vector<OddsSnapshot>& snapshots, double percent,
                                    DriftBase base) {
  if (snapshots.empty())
    return {OddsDrift::kNone};
  const OddsSnapshot& latest = snapshots.back();
  // One extra slot so that horse numbers index the vector directly: cell i belongs to horse i + 1.
  std::vector<OddsDrift> drift(static_cast<size_t>(latest.registered) + 1, OddsDrift::kNone);
  if (snapshots.size() < 2)
    return drift;
  const OddsSnapshot& from = BaseOf(snapshots, base);
  const std::vector<int32_t>& now = latest.cells[kTansho];
  const std::vector<int32_t>& then = from.cells[kTansho];
  // When the field or the table size differs, every runner stays kNone.
  if (from.registered != latest.registered || now.size() != then.size())
    return drift;
  for (size_t i = 0; i < now.size() && i + 1 < drift.size(); ++i) {
    if (now[i] <= 0 || then[i] <= 0)
      continue;
    // Compared in tenths times 100, so that a move of exactly the percentage is no arrow.
    const double moved = static_cast<double>(now[i] - then[i]) * 100.0;
    const double limit = percent * static_cast<double>(then[i]);
    if (moved > limit)
      drift[i + 1] = OddsDrift::kLonger;
    else if (-moved > limit)
      drift[i + 1] = OddsDrift::kShorter;
  }
  return drift;
}

}  // namespace turfline
