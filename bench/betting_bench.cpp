// One click on the race card in the worst case: a ３連単 box of 18 runners (4896 combinations) copied
// into the race, the list generated with the odds of every entry looked up, the navigator rows made and
// the equal-payout distribution run silently. Side by side with a straightforward reference that does
// the same work the plain way (nested loops into a growing vector, a std::set against repeats, odds
// from the same tables, and the distribution's last hundreds handed out by scanning every row each
// time). Prints the median time of each and the ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <tuple>
#include <vector>

#include "SanrentanBox.h"
#include "betting/NaviList.h"
#include "betting/RaceCombinations.h"
#include "foundation/General.h"
#include "foundation/UserDialogs.h"

namespace {

using namespace turfline;

constexpr int kField = bench::kBoxField;
constexpr int64_t kTotal = 1'000'000;
constexpr int kRounds = 400;

// The workstation's path, as the race card runs it after a click.
int64_t Click(bench::SanrentanBox& box, TNaviList& navi, IUserDialogs& dialogs) {
  box.Generate();
  navi.Show(NaviRowsFromRace(box.race()));
  navi.Distribute({DistributionChoice::kEqualPayout, 100, kTotal, 2}, true, true, dialogs);
  return navi.totals().amount;
}

// The plain way.
int64_t Reference(const TRace& race) {
  struct Row {
    int a, b, c;
    double odds;
    int64_t amount;
  };
  std::vector<Row> rows;
  std::set<std::tuple<int, int, int>> seen;
  for (int i = 1; i <= kField; ++i) {
    for (int j = 1; j <= kField; ++j) {
      for (int k = 1; k <= kField; ++k) {
        if (i == j || j == k || i == k || !seen.insert({i, j, k}).second)
          continue;
        rows.push_back({i, j, k, race.Cell(kSanrentan, i, j, k)->odds / 10.0, 0});
      }
    }
  }
  const int64_t count = static_cast<int64_t>(rows.size());
  double inverse = 0;
  for (const Row& r : rows)
    inverse += 1 / r.odds;
  std::vector<double> weight(rows.size());
  double positive = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    weight[i] = (1 / rows[i].odds) / inverse - 100.0 / kTotal;
    if (weight[i] > 0)
      positive += 1 / rows[i].odds;
  }
  int64_t sum = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].amount = 100;
    if (weight[i] > 0)
      rows[i].amount +=
          static_cast<int64_t>(std::floor((1 / rows[i].odds) / positive * (kTotal - 100 * count) / 100)) *
          100;
    sum += rows[i].amount;
  }
  for (int64_t rest = kTotal - sum; rest > 0; rest -= 100) {
    size_t best = 0;
    int64_t lowest = INT64_MAX;
    for (size_t i = 0; i < rows.size(); ++i) {
      const int64_t payout = PayoutAmount(rows[i].amount + 100, rows[i].odds);
      if (weight[i] > 0 && payout < lowest)
        lowest = payout, best = i;
    }
    rows[best].amount += 100;
  }
  int64_t total = 0;
  for (const Row& r : rows)
    total += r.amount;
  return total;
}

}  // namespace

int main() {
  bench::SanrentanBox box("/tmp/turfline-betting-bench");
  TRace* race = &box.race();
  RecordingUserDialogs& dialogs = box.dialogs();
  TNaviList navi(nullptr, nullptr);

  const int64_t ours = Click(box, navi, dialogs);
  const int64_t theirs = Reference(*race);
  std::printf("combinations: %d, distributed: %lld yen (reference %lld yen)\n", race->combination_count,
              static_cast<long long>(ours), static_cast<long long>(theirs));
  const double turfline = bench::MedianMicroseconds(kRounds, [&] { return Click(box, navi, dialogs); });
  const double reference = bench::MedianMicroseconds(kRounds, [&] { return Reference(*race); });
  std::printf("click, ３連単 box of 18 with distribution: %.1f us (median of %d)\n", turfline, kRounds);
  std::printf("straightforward reference:               %.1f us\n", reference);
  std::printf("ratio reference / turfline:              %.1f\n", reference / turfline);
  return ours == theirs ? 0 : 1;
}
