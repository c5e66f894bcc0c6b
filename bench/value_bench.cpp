// The value of every row of a ３連単 box of 18 (4896 combinations): win probabilities from the win odds,
// the discounted Harville model prepared once, then probability, fair odds, odds and expected value per
// row. Side by side with a straightforward reference that recomputes the discounted Harville terms of
// each row from the win probabilities (the sums over the runners left, with their powers, every time).
// Prints the median time of each, the ratio and the largest difference between their expected values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "SanrentanBox.h"
#include "betting/RaceCombinations.h"
#include "betting/Value.h"

namespace {

using namespace turfline;

constexpr int kField = bench::kBoxField;
constexpr int kRounds = 400;

// The workstation's path: the model prepared, each row valued.
double Ours(const TRace& race, const std::vector<NaviRow>& rows, const ValueSettings& settings,
            std::vector<double>& ev) {
  TValueModel model;
  model.Prepare(race, settings, 0);
  double sum = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    ev[i] = model.ExpectedValueOf(rows[i]).expected_value;
    sum += ev[i];
  }
  return sum;
}

// The plain way: every row sums the powers of the runners left for its second and third place.
double Reference(const TRace& race, const std::vector<NaviRow>& rows, const ValueSettings& settings,
                 std::vector<double>& ev) {
  std::vector<double> p(kField + 1, 0);
  double total = 0;
  for (int h = 1; h <= kField; ++h) {
    p[h] = 10.0 / race.Cell(kTansho, h)->odds;
    total += p[h];
  }
  for (double& v : p)
    v /= total;
  double sum = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const NaviRow& r = rows[i];
    double second = 0, third = 0;
    for (int h = 1; h <= kField; ++h) {
      if (h != r.first)
        second += std::pow(p[h], settings.lambda2);
      if (h != r.first && h != r.second)
        third += std::pow(p[h], settings.lambda3);
    }
    const double probability = p[r.first] * std::pow(p[r.second], settings.lambda2) / second *
                               std::pow(p[r.third], settings.lambda3) / third;
    ev[i] = race.Cell(kSanrentan, r.first, r.second, r.third)->odds / 10.0 * probability;
    sum += ev[i];
  }
  return sum;
}

}  // namespace

int main() {
  bench::SanrentanBox box("/tmp/turfline-value-bench");
  TRace& race = box.race();
  std::mt19937 random(7);
  for (int h = 1; h <= kField; ++h)
    race.Cell(kTansho, h)->odds = 15 + static_cast<int32_t>(random() % 3000);
  box.Generate();
  const std::vector<NaviRow> rows = NaviRowsFromRace(race);
  const ValueSettings settings;  // win odds, λ2 0.81, λ3 0.65
  std::vector<double> ours(rows.size()), theirs(rows.size());

  Ours(race, rows, settings, ours);
  Reference(race, rows, settings, theirs);
  double difference = 0;
  for (size_t i = 0; i < rows.size(); ++i)
    difference = std::max(difference, std::abs(ours[i] - theirs[i]));
  const double turfline =
      bench::MedianMicroseconds(kRounds, [&] { return Ours(race, rows, settings, ours); });
  const double reference =
      bench::MedianMicroseconds(kRounds, [&] { return Reference(race, rows, settings, theirs); });
  std::printf("rows: %zu, largest difference of the expected values: %.3g\n", rows.size(), difference);
  std::printf("value of a ３連単 box of 18: %.1f us (median of %d)\n", turfline, kRounds);
  std::printf("straightforward reference:  %.1f us\n", reference);
  std::printf("ratio reference / turfline: %.1f\n", reference / turfline);
  return difference < 1e-9 ? 0 : 1;
}
