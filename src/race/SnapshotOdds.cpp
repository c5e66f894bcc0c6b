/*
 * Turns a combination into its index among a snapshot's cells of the bet type and reads the odds
 * there. OddsCombinationPosition puts the numbers of unordered bets in order, checks each one
 * against the field and counts the combinations ahead of it in lexicographic order. SnapshotOdds
 * scales that index by the cells per combination and bounds it against the stored vector.
 */
#include "race/SnapshotOdds.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace turfline {
namespace {

// Combinations of two out of n.
int Pairs(int n) {
  return n * (n - 1) / 2;
}

}  // namespace

int OddsCombinationPosition(int bet_type, int registered, int first, int second, int third) {
  const int n = registered;
  int a = first, b = second, c = third;
  const bool unordered = bet_type == kWakuren || bet_type == kUmaren || bet_type == kWide;
  if (unordered && a > b)
    std::swap(a, b);
  if (bet_type == kSanrenpuku) {
    int sorted[3] = {a, b, c};
    std::sort(sorted, sorted + 3);
    a = sorted[0], b = sorted[1], c = sorted[2];
  }
  const auto horse = [n](int h) { return h >= 1 && h <= n; };
  switch (bet_type) {
    case kTansho:
    case kFukusho:
      return horse(a) ? a - 1 : -1;
    case kWakuren:
      // Frames f ≤ g: the rows before f hold 8, 7, … pairs.
      if (a < 1 || b > kRaceFrames)
        return -1;
      // With 8 frames, (1,1) is 0, (1,8) is 7 and (2,2) is 9 - 1 + 0 = 8.
      return (a - 1) * (kRaceFrames + 1) - Pairs(a) + (b - a);
    case kUmaren:
    case kWide:
      if (!horse(a) || !horse(b) || a == b)
        return -1;
      // Pairs led by a smaller number come first: with 10 runners, (2,5) gives 45 - 36 + 2 = 11.
      return Pairs(n) - Pairs(n - a + 1) + (b - a - 1);
    case kUmatan:
      if (!horse(a) || !horse(b) || a == b)
        return -1;
      // b is ranked among the n - 1 horses other than a: with 10 runners, (3,2) gives 18 + 1 = 19.
      return (a - 1) * (n - 1) + (b - 1) - (b > a ? 1 : 0);
    case kSanrenpuku: {
      if (!horse(a) || !horse(c) || a == b || b == c)
        return -1;
      // The triples led by a smaller number, then those led by a with a smaller second.
      int position = 0;
      for (int x = 1; x < a; ++x)
        position += Pairs(n - x);
      for (int y = a + 1; y < b; ++y)
        position += n - y;
      return position + (c - b - 1);
    }
    case kSanrentan: {
      if (!horse(a) || !horse(b) || !horse(c) || a == b || a == c || b == c)
        return -1;
      const int second_rank = b - 1 - (b > a ? 1 : 0);
      const int third_rank = c - 1 - (c > a ? 1 : 0) - (c > b ? 1 : 0);
      return ((a - 1) * (n - 1) + second_rank) * (n - 2) + third_rank;
    }
    default:
      return -1;
  }
}

int32_t SnapshotOdds(const OddsSnapshot& snapshot, int bet_type, int first, int second, int third) {
  if (bet_type < kTansho || bet_type > kSanrentan)
    return 0;
  const int position = OddsCombinationPosition(bet_type, snapshot.registered, first, second, third);
  if (position < 0)
    return 0;
  // 複勝 and ワイド keep three cells per combination, and the first of them is read; a negative cell
  // reads as 0.
  const size_t per_combination = bet_type == kFukusho || bet_type == kWide ? 3 : 1;
  const std::vector<int32_t>& cells = snapshot.cells[static_cast<size_t>(bet_type)];
  const size_t at = static_cast<size_t>(position) * per_combination;
  return at < cells.size() ? std::max(cells[at], 0) : 0;
}

bool ReadFirstSnapshot(TOddsHistory& history, std::string_view race_key, OddsSnapshot& first) {
  std::vector<OddsSnapshot> snapshots;
  // A nonzero Read result counts as failure.
  if (history.Read(race_key, snapshots) || snapshots.empty())
    return false;
  first = std::move(snapshots.front());
  return true;
}

}  // namespace turfline
