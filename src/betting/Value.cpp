/*
 * Turns a race's data into hit probabilities and expected values for navigator rows.
 * WinProbabilities derives per-horse win chances from the win odds, shares, index values or marks.
 * TValueModel::Prepare turns these into the place, exacta, wide and third-place tables by
 * discounting them with lambda2 and lambda3. Probability and ExpectedValueOf read those tables and
 * the race that Prepare stores, and they give 0 while no race is set. SetPlan records the plan's
 * stake per bet type, which ExpectedValueOf uses to estimate the odds after betting.
 */
#include "betting/Value.h"

#include <algorithm>
#include <cmath>

#include "foundation/Config.h"

namespace turfline {
namespace {

size_t u(int value) {
  return static_cast<size_t>(value);
}

bool Runs(const TRace& race, int horse) {
  // Runners are indexed from 1. A horse past the registered count, or one with any nonzero scratch
  // state, does not run.
  return horse <= race.header.registered && race.runners[u(horse)].scratch_state == 0;
}

// Index of a bet type in the race's payout rates (枠単 sits between 枠連 and 馬連).
size_t RateIndex(int bet_type) {
  // Types up to 枠連 map one lower and later types map to their own number, which leaves slot
  // kWakuren free for 枠単.
  return u(bet_type <= kWakuren ? bet_type - 1 : bet_type);
}

// Scales values to sum 1; false when they sum to nothing.
bool Normalise(HorseValues& values) {
  double sum = 0;
  for (double v : values)
    sum += v;
  // The negated test also rejects a NaN sum, so the values are then left as they are.
  if (!(sum > 0))
    return false;
  for (double& v : values)
    v /= sum;
  return true;
}

// p^λ over the running runners, normalised.
HorseValues Discounted(const HorseValues& win, double lambda) {
  HorseValues out{};
  for (size_t h = 1; h < win.size(); ++h)
    out[h] = win[h] > 0 ? std::pow(win[h], lambda) : 0;
  Normalise(out);
  return out;
}

double Reciprocal(double value) {
  // Values at or below 1e-12 give 0 rather than a huge or infinite result.
  return value > 1e-12 ? 1 / value : 0;
}

// The places paid for 複勝: the race's count, or from the running runners while it is not known.
int PlacesOf(const TRace& race) {
  if (race.place_count >= 0)
    return race.place_count;
  const int running = race.CountActiveRunners();
  // While the count is unknown: under 5 runners pay no places, 5–7 pay 2 and 8 or more pay 3.
  return running < 5 ? 0 : running < 8 ? 2 : 3;
}

}  // namespace

ValueSettings ValueSettings::FromConfig(const TConfig& config) {
  ValueSettings s;
  s.source = config.ValueWinSource == 1   ? WinSource::kShares
             : config.ValueWinSource == 2 ? WinSource::kIndex
             : config.ValueWinSource == 3 ? WinSource::kMarks
                                          : WinSource::kWinPool;
  // An exponent of 0 or below would make the long shots the likelier placed: the default instead.
  if (config.ValueLambda2 > 0)
    s.lambda2 = std::min(config.ValueLambda2, 200) / 100.0;
  if (config.ValueLambda3 > 0)
    s.lambda3 = std::min(config.ValueLambda3, 200) / 100.0;
  s.temperature = config.ValueIndexTemperature > 0 ? config.ValueIndexTemperature : 10;
  // A negative weight has no meaning: the default instead; 0 rules the mark's runners out.
  for (size_t mark = 0; mark < s.mark_weights.size(); ++mark) {
    if (config.ValueMarkWeight[mark] >= 0)
      s.mark_weights[mark] = config.ValueMarkWeight[mark];
  }
  return s;
}

bool WinProbabilities(const TRace& race, const ValueSettings& settings, HorseValues& win,
                      const RaceMarks* marks) {
  win.fill(0);
  const int last = std::min<int>(race.header.registered, kRaceHorses);
  double top_index = -HUGE_VAL;
  for (int h = 1; h <= last; ++h) {
    if (Runs(race, h) && race.runners[u(h)].index_value > 0)
      top_index = std::max(top_index, race.runners[u(h)].index_value);
  }
  for (int h = 1; h <= last; ++h) {
    if (!Runs(race, h))
      continue;
    const MemberInfo& runner = race.runners[u(h)];
    switch (settings.source) {
      case WinSource::kWinPool: {
        const int32_t odds = race.Cell(kTansho, h)->odds;
        // Odds are stored in tenths, so 35 (3.5) gives 0.2857. Normalising afterwards removes the
        // pool's take.
        win[u(h)] = odds > 0 ? 10.0 / odds : 0;
        break;
      }
      case WinSource::kShares:
        win[u(h)] = std::max(0.0, runner.shares[kShareCombined]);
        break;
      case WinSource::kIndex:
        // Relative to the best value, so no weight overflows.
        win[u(h)] =
            runner.index_value > 0 ? std::exp((runner.index_value - top_index) / settings.temperature) : 0;
        break;
      case WinSource::kMarks: {
        const int mark = marks != nullptr && h <= kMaxRunners ? (*marks)[u(h)] : kNoMark;
        win[u(h)] = mark >= 0 && mark < kMarkCount ? settings.mark_weights[u(mark)] : 0;
        break;
      }
    }
  }
  // False when no runner got a positive weight, for example when no odds are in yet.
  return Normalise(win);
}

double OddsAfterStake(double odds, double pool_yen, double rate_percent, int winners,
                      double plan_stake_on_type, double row_stake) {
  if (!(odds > 0) || !(pool_yen > 0) || !(rate_percent > 0) || winners < 1)
    return 0;
  const double rate = rate_percent / 100;
  // The money already on the row is estimated from its odds: a 1,000,000-yen pool at 80% and odds
  // 4 with one winner gives 200,000 yen.
  const double on_row = pool_yen * rate / (odds * winners);
  // Continuing that example, 10,000 yen of plan stake, all on this row, gives 1,010,000 × 0.8 ÷
  // 210,000 ≈ 3.85. The result never goes below 1.0.
  return std::max(1.0, (pool_yen + plan_stake_on_type) * rate / (winners * (on_row + row_stake)));
}

bool TValueModel::Prepare(const TRace& race, const ValueSettings& settings, int odds_mode,
                          const RaceMarks* marks) {
  race_ = &race;
  odds_mode_ = odds_mode;
  places_ = PlacesOf(race);
  place_.fill(0);
  for (auto* table : {&exacta_, &rest_, &wide_}) {
    for (HorseValues& row : *table)
      row.fill(0);
  }
  const int last = std::min<int>(race.header.registered, kRaceHorses);
  // The tables are cleared above first, so a failed preparation leaves every probability at 0
  // rather than at the last race's values.
  prepared_ = WinProbabilities(race, settings, win_, marks);
  if (!prepared_) {
    third_.fill(0);
    return false;
  }
  const HorseValues second = Discounted(win_, settings.lambda2);
  third_ = Discounted(win_, settings.lambda3);

  for (int a = 1; a <= last; ++a) {
    if (win_[u(a)] <= 0)
      continue;
    // Harville-style: b's chance of second is its discounted chance, rescaled once a is removed.
    // With win 0.5, second[a] 0.4 and second[b] 0.3, the exacta is 0.5 ÷ 0.6 × 0.3 = 0.25.
    const double after_a = win_[u(a)] * Reciprocal(1 - second[u(a)]);
    for (int b = 1; b <= last; ++b) {
      if (b != a && second[u(b)] > 0) {
        exacta_[u(a)][u(b)] = after_a * second[u(b)];
        // rest_ holds the rescaling for the third place once a and b are gone. Reciprocal gives 0
        // when they use up the whole field.
        rest_[u(a)][u(b)] = Reciprocal(1 - third_[u(a)] - third_[u(b)]);
      }
    }
  }
  // One pass over the ordered triples gives the first-three pairs and the third places.
  HorseValues thirds{};
  for (int a = 1; a <= last; ++a) {
    for (int b = 1; b <= last; ++b) {
      if (exacta_[u(a)][u(b)] <= 0)
        continue;
      for (int c = 1; c <= last; ++c) {
        if (c == a || c == b || third_[u(c)] <= 0)
          continue;
        const double t = Trifecta(a, b, c);
        // The wide pairs are added by finishing order here, so a pair first and second and the
        // same pair in the other order land in opposite cells. The loop below makes them
        // symmetric.
        wide_[u(a)][u(b)] += t;
        wide_[u(a)][u(c)] += t;
        wide_[u(b)][u(c)] += t;
        thirds[u(c)] += t;
      }
    }
  }
  for (int a = 1; a <= last; ++a) {
    double seconds = 0;
    for (int b = 1; b <= last; ++b) {
      seconds += exacta_[u(b)][u(a)];
      if (b > a)
        wide_[u(a)][u(b)] = wide_[u(b)][u(a)] = wide_[u(a)][u(b)] + wide_[u(b)][u(a)];
    }
    if (places_ >= 2)
      place_[u(a)] = win_[u(a)] + seconds + (places_ >= 3 ? thirds[u(a)] : 0);
  }
  return true;
}

void TValueModel::SetPlan(std::span<const NaviRow> rows) {
  plan_stake_.fill(0);
  for (const NaviRow& row : rows) {
    if (row.bet_type >= kTansho && row.bet_type <= kSanrentan)
      plan_stake_[u(row.bet_type)] += static_cast<double>(row.amount);
  }
}

double TValueModel::Probability(int bet_type, int first, int second, int third) const {
  const auto horse = [](int h) { return h >= 1 && h <= kRaceHorses; };
  if (race_ == nullptr)
    return 0;
  switch (bet_type) {
    case kTansho:
      return horse(first) ? win_[u(first)] : 0;
    case kFukusho:
      return horse(first) ? place_[u(first)] : 0;
    case kWakuren: {
      if (first < 1 || second < 1 || first > kRaceFrames || second > kRaceFrames)
        return 0;
      const FrameTally& f = race_->header.frames[u(first - 1)];
      const FrameTally& g = race_->header.frames[u(second - 1)];
      const size_t nf = std::min<size_t>(f.runners, f.horses.size());
      const size_t ng = std::min<size_t>(g.runners, g.horses.size());
      double sum = 0;
      for (size_t x = 0; x < nf; ++x) {
        // Within one frame, y starts after x, so each pair of horses is counted once.
        for (size_t y = first == second ? x + 1 : 0; y < ng; ++y) {
          if (f.horses[x] != g.horses[y])
            sum += Quinella(f.horses[x], g.horses[y]);
        }
      }
      return sum;
    }
    case kUmaren:
      return horse(first) && horse(second) ? Quinella(first, second) : 0;
    case kWide:
      return horse(first) && horse(second) && first != second ? wide_[u(first)][u(second)] : 0;
    case kUmatan:
      return horse(first) && horse(second) ? Exacta(first, second) : 0;
    case kSanrenpuku:
    case kSanrentan: {
      if (!horse(first) || !horse(second) || !horse(third) || third == first || third == second)
        return 0;
      const double ordered = Trifecta(first, second, third);
      if (bet_type == kSanrentan)
        return ordered;
      // 三連複 adds all six finishing orders of the three horses.
      return ordered + Trifecta(first, third, second) + Trifecta(second, first, third) +
             Trifecta(second, third, first) + Trifecta(third, first, second) + Trifecta(third, second, first);
    }
    default:
      return 0;
  }
}

RowValue TValueModel::ExpectedValueOf(const NaviRow& row) const {
  RowValue v;
  v.probability = Probability(row.bet_type, row.first, row.second, row.third);
  v.fair_odds = Reciprocal(v.probability);
  v.odds = v.odds_high = row.odds;
  const OddsCell* cell =
      race_ != nullptr ? race_->Cell(row.bet_type, row.first, row.second, row.third) : nullptr;
  if (cell != nullptr && cell->odds > 0) {
    // Odds in the cell are in tenths, so 123 becomes 12.3, and the cell takes precedence over the
    // odds the row carries.
    v.odds = v.odds_high = cell->odds / 10.0;
    // Predicted ワイド odds come without their range: the range in the cell is the real odds'.
    const bool range = row.bet_type == kFukusho || (row.bet_type == kWide && odds_mode_ == 0);
    if (range && cell->lowest > 0) {
      v.odds = cell->lowest / 10.0;
      v.odds_high = std::max(cell->highest, cell->lowest) / 10.0;
    }
  }
  v.expected_value = v.odds * v.probability;
  v.break_even = Reciprocal(v.odds);
  if (race_ != nullptr && row.bet_type >= kTansho && row.bet_type <= kSanrentan) {
    // 複勝 has places_ winning horses and ワイド has three winning pairs. Every other type has a single
    // winning combination.
    const int winners = row.bet_type == kFukusho ? places_ : row.bet_type == kWide ? 3 : 1;
    v.odds_after = OddsAfterStake(v.odds, static_cast<double>(race_->vote_totals[u(row.bet_type)]) * 100,
                                  race_->payout_rates[RateIndex(row.bet_type)], winners,
                                  std::max(plan_stake_[u(row.bet_type)], static_cast<double>(row.amount)),
                                  static_cast<double>(row.amount));
    v.expected_value_after = v.odds_after * v.probability;
  }
  return v;
}

}  // namespace turfline
