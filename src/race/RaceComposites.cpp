// Composite odds, support shares and the predicted odds of TRace.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "race/Race.h"

namespace turfline {

namespace {

// Payout-rate slots by bet type (the rates also carry 枠単 at slot 3).
constexpr size_t kRateOf[9] = {0, 0, 1, 2, 4, 5, 6, 7, 8};

// The capacity the list needs for a bet type's combinations.
int CapacityOf(int bet_type) {
  constexpr int kCapacity[9] = {0, 24, 24, 36, 153, 153, 306, 816, 4896};
  return kCapacity[std::clamp(bet_type, 0, 8)];
}

// std::round (halves away from zero), without a library call for the values odds take (0 to 2^31).
inline double Round(double x) {
  if (!(x >= 0 && x < 2147483648.0))
    return std::round(x);
  const double whole = static_cast<double>(static_cast<int64_t>(x));
  return whole + static_cast<double>(x - whole >= 0.5);  // exact; no branch to mispredict
}

// R ÷ probability × 10 rounded, in double so that a tiny probability cannot overflow an integer; a
// probability below the floor, or a value that is not finite or beyond the cap, gives the cap.
// quotient: rate / probability * 10, computed by the caller (for a whole row at once).
inline int32_t PredictedValueOf(double probability, double quotient, double floor, int32_t cap) {
  if (!(probability >= floor))
    return cap;
  const double value = Round(quotient);
  return std::isfinite(value) && value < cap ? static_cast<int32_t>(value) : cap;
}
inline int32_t PredictedValue(double rate, double probability, double floor, int32_t cap) {
  return PredictedValueOf(probability, rate / probability * 10, floor, cap);
}

// max(10, round(numerator ÷ divisor ÷ d × 10) + 10) capped, for one 複勝 or ワイド scenario. Monotone in
// the numerator (each step of the floating-point computation is), so over many scenarios the lowest
// and highest values come from the smallest and largest numerators.
int32_t PlaceValue(double numerator, double divisor, double d, int32_t cap) {
  const double value = Round(numerator / divisor / d * 10) + 10;
  if (!std::isfinite(value) || value >= cap)
    return cap;
  return std::max<int32_t>(10, static_cast<int32_t>(std::max(value, 0.0)));
}

// The lowest and highest of the values of a set of scenarios.
class ValueRange {
 public:
  void Take(int32_t value) {
    lowest_ = any_ ? std::min(lowest_, value) : value;
    highest_ = any_ ? std::max(highest_, value) : value;
    any_ = true;
  }
  bool any() const { return any_; }
  int32_t lowest() const { return lowest_; }
  int32_t highest() const { return highest_; }

 private:
  int32_t lowest_ = 0, highest_ = 0;
  bool any_ = false;
};

// The two largest and the two smallest of a set of values, each pair from two different members.
struct Extremes {
  void Take(double value) {
    ++count;
    if (count == 1 || value > high1) {
      high2 = high1;
      high1 = value;
    } else if (count == 2 || value > high2) {
      high2 = value;
    }
    if (count == 1 || value < low1) {
      low2 = low1;
      low1 = value;
    } else if (count == 2 || value < low2) {
      low2 = value;
    }
  }
  int count = 0;
  double high1 = 0, high2 = 0, low1 = 0, low2 = 0;
};

int32_t AppliedOdds(int setting, int32_t lowest, int32_t highest) {
  if (setting == 1)
    return static_cast<int32_t>((static_cast<int64_t>(lowest) + highest + 1) / 2);
  return setting == 2 ? highest : lowest;
}

// A composite summed in the order RunnerComposite lists the combinations, so that it equals the
// list's to the last bit: one combination gives its own odds, several 1 ÷ Σ(10 ÷ odds), none 0.
class CompositeSum {
 public:
  void Add(int32_t odds, double term) {
    ++count_;
    single_ = odds;
    sum_ += term;
  }
  double Value() const {
    if (count_ == 1)
      return single_ / 10.0;
    return sum_ > 0 ? 1 / sum_ : 0;
  }

 private:
  double sum_ = 0;
  int count_ = 0;
  int32_t single_ = 0;
};

// The composites of one runner of 馬単 or ３連単 by its position in the combination: first, second,
// third, first or second, anywhere.
struct PositionSums {
  CompositeSum first, second, third, first_two, anywhere;
};

// The registered horses that run: the ones AddCombination accepts in a combination.
struct RunningHorses {
  explicit RunningHorses(const TRace& race) : last(std::min<int>(race.header.registered, kRaceHorses)) {
    for (int h = 1; h <= last; ++h)
      running[static_cast<size_t>(h)] = race.runners[static_cast<size_t>(h)].scratch_state == 0;
  }
  bool at(int horse) const { return running[static_cast<size_t>(horse)]; }

  int last;
  std::array<bool, kRaceHorses + 1> running{};
};

// RunnerComposite's combinations of runner h (running) for a bet type without order, summed straight
// from the tables without building the list.
CompositeSum SumRunner(const TRace& race, const RunningHorses& field, int bet_type, int h) {
  CompositeSum s;
  const auto add = [&s](int32_t odds) {
    if (odds > 0)
      s.Add(odds, 10.0 / odds);
  };
  if (!race.IsBetTypeOnSale(bet_type))
    return s;
  const auto odds = [&race](int type, int a, int b, int c) {
    const OddsCell* cell = race.Cell(type, a, b, c);
    return cell != nullptr ? cell->odds : 0;
  };
  const int last = field.last;
  switch (bet_type) {
    case kTansho:
    case kFukusho:
      add(odds(bet_type, h, 0, 0));
      break;
    case kWakuren: {
      const int f = race.runners[static_cast<size_t>(h)].frame;
      if (f < 1 || f > kRaceFrames)
        break;
      for (int k = 1; k <= kRaceFrames; ++k) {
        const auto [low, high] = OrderPair(k, f);
        if (race.IsValidCombination(kWakuren, low, high, 0))
          add(odds(kWakuren, low, high, 0));
      }
      break;
    }
    case kUmaren:
    case kWide:
      for (int k = 1; k <= last; ++k) {
        if (k != h && field.at(k))
          add(odds(bet_type, k, h, 0));
      }
      break;
    case kSanrenpuku:
      // The triple's cell straight from its numbers in ascending order (j < k, both other than h).
      for (int j = 1; j <= last; ++j) {
        for (int k = j + 1; k <= last; ++k) {
          if (j == h || k == h || !field.at(j) || !field.at(k))
            continue;
          const auto [a, b, c] = h < j ? Triple{h, j, k} : h < k ? Triple{j, h, k} : Triple{j, k, h};
          add(race.sanrenpuku[static_cast<size_t>(a - 1)][static_cast<size_t>(b - 2)]
                             [static_cast<size_t>(c - 3)]
                                 .odds);
        }
      }
      break;
    default:
      break;
  }
  return s;
}

using FieldSums = std::array<PositionSums, kRaceHorses + 1>;

// Every runner's sums of 馬単 or ３連単 at once. Walking the table in key order meets the combinations
// with a runner first, second or third in the order of that runner's list, so one pass gives the
// single positions; a combined sum goes on where the sum before it ended, so it takes a pass of its own.
// terms: working space, the first pass's 10 ÷ odds of each ３連単 cell for the passes after it. The
// sums of a runner anywhere in the first three take the last pass, left out unless with_anywhere.
void SumOrdered(const TRace& race, const RunningHorses& field, int bet_type, FieldSums& sums,
                HorseCube& terms, bool with_anywhere) {
  sums.fill({});
  if (!race.IsBetTypeOnSale(bet_type))
    return;
  std::array<int, kRaceHorses> horses{};
  int count = 0;
  for (int h = 1; h <= field.last; ++h) {
    if (field.at(h))
      horses[static_cast<size_t>(count++)] = h;
  }
  const auto u = [](int value) { return static_cast<size_t>(value - 1); };
  const auto at = [&sums](int horse) -> PositionSums& { return sums[static_cast<size_t>(horse)]; };
  const auto add = [](CompositeSum& sum, int32_t odds) {
    if (odds > 0)
      sum.Add(odds, 10.0 / odds);
  };
  const bool trifecta = bet_type == kSanrentan;
  // The sums of one runner are kept in locals while the loops stay on that runner.
  for (int x = 0; x < count; ++x) {
    const int a = horses[static_cast<size_t>(x)];
    CompositeSum first = at(a).first;
    for (int y = 0; y < count; ++y) {
      const int b = horses[static_cast<size_t>(y)];
      if (y == x)
        continue;
      if (!trifecta) {
        const int32_t odds = race.umatan[u(a)][u(b)].odds;
        add(first, odds);
        add(at(b).second, odds);
        continue;
      }
      CompositeSum second = at(b).second;
      const auto& row = race.sanrentan[u(a)][u(b)];
      for (int z = 0; z < count; ++z) {
        const int c = horses[static_cast<size_t>(z)];
        if (z == x || z == y)
          continue;
        const int32_t odds = row[u(c)].odds;
        if (odds <= 0)
          continue;
        const double term = 10.0 / odds;
        terms[u(a)][u(b)][u(c)] = term;
        first.Add(odds, term);
        second.Add(odds, term);
        at(c).third.Add(odds, term);
      }
      at(b).second = second;
    }
    at(a).first = first;
  }
  for (PositionSums& s : sums)
    s.first_two = s.first;
  for (int x = 0; x < count; ++x) {
    const int a = horses[static_cast<size_t>(x)];
    for (int y = 0; y < count; ++y) {
      const int b = horses[static_cast<size_t>(y)];
      if (y == x)
        continue;
      if (!trifecta) {
        add(at(b).first_two, race.umatan[u(a)][u(b)].odds);
        continue;
      }
      CompositeSum first_two = at(b).first_two;
      const auto& row = race.sanrentan[u(a)][u(b)];
      for (int z = 0; z < count; ++z) {
        const int c = horses[static_cast<size_t>(z)];
        if (z != x && z != y && row[u(c)].odds > 0)
          first_two.Add(row[u(c)].odds, terms[u(a)][u(b)][u(c)]);
      }
      at(b).first_two = first_two;
    }
  }
  if (!trifecta || !with_anywhere)
    return;
  for (PositionSums& s : sums)
    s.anywhere = s.first_two;
  for (int x = 0; x < count; ++x) {
    const int a = horses[static_cast<size_t>(x)];
    for (int y = 0; y < count; ++y) {
      if (y == x)
        continue;
      const int b = horses[static_cast<size_t>(y)];
      const auto& row = race.sanrentan[u(a)][u(b)];
      for (int z = 0; z < count; ++z) {
        const int c = horses[static_cast<size_t>(z)];
        if (z != x && z != y && row[u(c)].odds > 0)
          at(c).anywhere.Add(row[u(c)].odds, terms[u(a)][u(b)][u(c)]);
      }
    }
  }
}

}  // namespace

double TRace::CompositeOddsOfList() {
  int valid = 0;
  const CombinationEntry* single = nullptr;
  double sum = 0;
  for (int i = 0; i < combination_count; ++i) {
    const CombinationEntry& entry = combinations[static_cast<size_t>(i)];
    if (entry.valid != 1)
      continue;
    ++valid;
    single = &entry;
    if (entry.odds > 0)
      sum += 10.0 / entry.odds;
  }
  if (valid == 1)
    list_composite = single->odds / 10.0;
  else
    list_composite = sum > 0 ? 1 / sum : 0;
  return list_composite;
}

double TRace::RunnerComposite(int bet_type, int horse, bool first, bool second, bool third) {
  if (bet_type < kTansho || bet_type > kSanrentan) {
    dialogs_.Show(DialogKind::kError, "馬毎期待値算出関数エラー : 不正な賭式指定", DialogButtons::kOk);
    return result::kFailed;
  }
  ClearCombinationList(CapacityOf(bet_type));
  const int last = std::min<int>(header.registered, kRaceHorses);
  const auto offer = [&](int a, int b, int c) {
    if (const OddsCell* cell = std::as_const(*this).Cell(bet_type, a, b, c);
        cell != nullptr && cell->odds > 0)
      AddCombination(bet_type, a, b, c);
  };
  switch (bet_type) {
    case kTansho:
    case kFukusho:
      offer(horse, 0, 0);
      break;
    case kWakuren: {
      const int f = horse >= 1 && horse <= kRaceHorses ? runners[static_cast<size_t>(horse)].frame : 0;
      if (f < 1 || f > kRaceFrames)
        break;
      for (int k = 1; k <= f; ++k)
        offer(k, f, 0);
      for (int k = f + 1; k <= kRaceFrames; ++k)
        offer(f, k, 0);
      break;
    }
    case kUmaren:
    case kWide:
      for (int k = 1; k <= last; ++k) {
        if (k != horse)
          offer(std::min(k, horse), std::max(k, horse), 0);
      }
      break;
    case kUmatan:
      for (int k = 1; k <= last; ++k) {
        if (first && k != horse)
          offer(horse, k, 0);
      }
      for (int k = 1; k <= last; ++k) {
        if (second && k != horse)
          offer(k, horse, 0);
      }
      break;
    case kSanrenpuku:
      for (int j = 1; j <= last; ++j) {
        for (int k = j + 1; k <= last; ++k) {
          if (j != horse && k != horse)
            offer(horse, j, k);
        }
      }
      break;
    case kSanrentan:
      for (int position = 0; position < 3; ++position) {
        if (!(position == 0 ? first : position == 1 ? second : third))
          continue;
        for (int j = 1; j <= last; ++j) {
          for (int k = 1; k <= last; ++k) {
            if (j == horse || k == horse || j == k)
              continue;
            position == 0 ? offer(horse, j, k) : position == 1 ? offer(j, horse, k) : offer(j, k, horse);
          }
        }
      }
      break;
    default:
      break;
  }
  return CompositeOddsOfList();
}

void TRace::ComputeRunnerComposites() {
  // The entries of the list carry the odds of the last load: a reload leaves it empty.
  ClearCombinationList(kCombinationCapacity);
  for (MemberInfo& runner : runners) {
    runner.composite.fill(0);
    std::fill(runner.shares.begin(), runner.shares.begin() + kShareCombined, 0.0);
  }
  const auto on = [this](int bet_type) { return sale[static_cast<size_t>(bet_type)] != 0; };
  const auto rate = [this](int bet_type) { return payout_rates[kRateOf[bet_type]]; };
  const RunningHorses running(*this);
  FieldSums exacta, trifecta;
  if (on(kUmatan))
    SumOrdered(*this, running, kUmatan, exacta, scratch_, false);
  if (on(kSanrentan))
    SumOrdered(*this, running, kSanrentan, trifecta, scratch_, true);
  for (int h = 1; h <= running.last; ++h) {
    MemberInfo& r = runners[static_cast<size_t>(h)];
    if (!running.at(h))
      continue;
    auto& c = r.composite;
    const auto share = [](double rate_value, double composite, double divisor) {
      return composite > 0 ? rate_value / composite / divisor : 0.0;
    };
    if (on(kTansho)) {
      c[kCompTansho] = SumRunner(*this, running, kTansho, h).Value();
      r.shares[kShareTansho] = share(rate(kTansho), c[kCompTansho], 1);
    }
    if (on(kFukusho))
      c[kCompFukusho] = SumRunner(*this, running, kFukusho, h).Value();
    if (on(kWakuren))
      c[kCompWakuren] = SumRunner(*this, running, kWakuren, h).Value();
    if (on(kUmaren)) {
      c[kCompUmaren] = SumRunner(*this, running, kUmaren, h).Value();
      r.shares[kShareUmaren] = share(rate(kUmaren), c[kCompUmaren], 2);
    }
    if (on(kWide))
      c[kCompWide] = SumRunner(*this, running, kWide, h).Value();
    if (on(kUmatan)) {
      const PositionSums& s = exacta[static_cast<size_t>(h)];
      c[kCompUmatanFirst] = s.first.Value();
      c[kCompUmatanSecond] = s.second.Value();
      c[kCompUmatanEither] = s.first_two.Value();
      r.shares[kShareUmatan] = share(rate(kUmatan), c[kCompUmatanFirst], 1);
    }
    if (on(kSanrenpuku)) {
      c[kCompSanrenpuku] = SumRunner(*this, running, kSanrenpuku, h).Value();
      r.shares[kShareSanrenpuku] = share(rate(kSanrenpuku), c[kCompSanrenpuku], 3);
    }
    if (on(kSanrentan)) {
      const PositionSums& s = trifecta[static_cast<size_t>(h)];
      c[kCompSanrentanFirst] = s.first.Value();
      c[kCompSanrentanSecond] = s.second.Value();
      c[kCompSanrentanThird] = s.third.Value();
      c[kCompSanrentanFirstTwo] = s.first_two.Value();
      c[kCompSanrentanAnywhere] = s.anywhere.Value();
      r.shares[kShareSanrentan] = share(rate(kSanrentan), c[kCompSanrentanFirst], 1);
    }
    // The best value of each scenario; on equal values the member listed first wins.
    struct Member {
      int composite;
      uint8_t bet_type;
    };
    const auto best = [&](Best scenario, std::initializer_list<Member> members) {
      bool first = true;
      for (const Member& m : members) {
        if (first || c[static_cast<size_t>(m.composite)] > r.best_value[scenario]) {
          r.best_value[scenario] = c[static_cast<size_t>(m.composite)];
          r.best_type[scenario] = m.bet_type;
        }
        first = false;
      }
    };
    best(kBestWins, {{kCompTansho, kTansho}, {kCompUmatanFirst, kUmatan}, {kCompSanrentanFirst, kSanrentan}});
    best(kBestFirstTwo, {{kCompUmaren, kUmaren},
                         {kCompUmatanEither, kUmatan},
                         {kCompWakuren, kWakuren},
                         {kCompSanrentanFirstTwo, kSanrentan}});
    if (place_count == 2) {
      best(kBestFirstThree,
           {{kCompWide, kWide}, {kCompSanrenpuku, kSanrenpuku}, {kCompSanrentanAnywhere, kSanrentan}});
    } else {
      best(kBestFirstThree, {{kCompFukusho, kFukusho},
                             {kCompWide, kWide},
                             {kCompSanrenpuku, kSanrenpuku},
                             {kCompSanrentanAnywhere, kSanrentan}});
    }
    best(kBestSecond, {{kCompUmatanSecond, kUmatan}, {kCompSanrentanSecond, kSanrentan}});
    best(kBestThird, {{kCompSanrentanThird, kSanrentan}});
  }
}

void TRace::ComputeSupportShares(bool use_race_totals) {
  std::array<double, 5> weights{};
  constexpr int kTypes[5] = {kTansho, kUmaren, kUmatan, kSanrenpuku, kSanrentan};
  bool any = false;
  for (size_t i = 0; i < weights.size(); ++i) {
    weights[i] = static_cast<double>(vote_totals[static_cast<size_t>(kTypes[i])]);
    any = any || weights[i] != 0;
  }
  if (!use_race_totals || !any) {
    const TConfig& config = reader_.config();
    weights = {static_cast<double>(config.TotalHyosuTansyo), static_cast<double>(config.TotalHyosuUmaren),
               static_cast<double>(config.TotalHyosuUmatan), static_cast<double>(config.TotalHyosuSanrenpuku),
               static_cast<double>(config.TotalHyosuSanrentan)};
  }
  double total = 0;
  for (double w : weights)
    total += w;
  if (!(total > 0))
    return;
  for (MemberInfo& runner : runners) {
    double sum = 0;
    for (size_t i = 0; i < weights.size(); ++i)
      sum += runner.shares[i] * weights[i];
    runner.shares[kShareCombined] = std::round(sum / total * 100) / 100;
  }
}

void TRace::ComputePredictedOdds() {
  const int last = std::min<int>(header.registered, kRaceHorses);
  std::array<double, kRaceHorses + 1> p{};
  std::array<bool, kRaceHorses + 1> running{};
  for (int h = 1; h <= last; ++h) {
    running[static_cast<size_t>(h)] = runners[static_cast<size_t>(h)].scratch_state == 0;
    p[static_cast<size_t>(h)] =
        running[static_cast<size_t>(h)] ? runners[static_cast<size_t>(h)].shares[kShareCombined] : 0;
  }
  const auto u = [](int h) { return static_cast<size_t>(h); };
  // The probability that i wins and j is second. A share of 100 per cent or more leaves no room for a
  // second: the probability is 0, so the cap applies rather than an infinity.
  // Kept in a table: the pair and triple probabilities take each one many times.
  std::array<std::array<double, kRaceHorses + 1>, kRaceHorses + 1> ordered_table{};
  for (int i = 1; i <= last; ++i) {
    for (int j = 1; j <= last; ++j) {
      const double rest = 100 - p[u(i)];
      ordered_table[u(i)][u(j)] = rest > 0 ? p[u(i)] * p[u(j)] / rest : 0.0;
    }
  }
  const auto ordered = [&](int i, int j) { return ordered_table[u(i)][u(j)]; };
  trio_extent_ = std::max(trio_extent_, last);  // the ３連複 and ３連単 cells written below
  const auto pair = [&](int i, int j) { return ordered(i, j) + ordered(j, i); };
  // The probability that a wins, b is second and c third, in a table: a ３連複 value takes the six
  // orders of its triple. Computed a row (a, b) at a time without a branch, so the divisions overlap.
  const bool trifecta = sale[kSanrentan] != 0, trio = sale[kSanrenpuku] != 0;
  if (trifecta || trio) {
    for (int a = 1; a <= last; ++a) {
      for (int b = 1; b <= last; ++b) {
        const double rest = 100 - p[u(a)] - p[u(b)];
        const double o = rest > 0 ? ordered(a, b) : 0.0;
        const double divisor = rest > 0 ? rest : 1.0;
        auto& row = scratch_[u(a)][u(b)];
        for (int c = 1; c <= last; ++c)
          row[u(c)] = o * p[u(c)] / divisor;
      }
    }
  }
  const auto ordered3 = [&](int a, int b, int c) { return scratch_[u(a)][u(b)][u(c)]; };
  const auto rate = [this](int bet_type) { return payout_rates[kRateOf[bet_type]]; };
  const TConfig& config = reader_.config();

  for (int i = 1; i <= last; ++i) {
    if (running[u(i)] && p[u(i)] > 0)
      tansho[u(i - 1)].odds = PredictedValue(rate(kTansho), p[u(i)], 0.0001, 9999);
  }
  if (sale[kFukusho] != 0 && (place_count == 2 || place_count == 3)) {
    const double r = rate(kFukusho);
    for (int i = 1; i <= last; ++i) {
      if (!running[u(i)] || p[u(i)] == 0)
        continue;
      // A place value is monotone in each other runner's share (R − p(i) − p(j) [− p(k)] is), so over
      // all scenarios its lowest and highest come from the runners with the largest and the smallest
      // shares: the same values as a walk over every scenario, without one.
      Extremes others;
      for (int j = 1; j <= last; ++j) {
        if (j != i && running[u(j)])
          others.Take(p[u(j)]);
      }
      ValueRange range;
      const double base = r - p[u(i)];
      if (place_count == 2 && others.count >= 1) {
        for (double pj : {others.high1, others.low1})
          range.Take(PlaceValue(base - pj, 2, p[u(i)], 9999));
      } else if (place_count == 3 && others.count >= 2) {
        for (const auto& [pj, pk] :
             {std::pair{others.high1, others.high2}, std::pair{others.high2, others.high1},
              std::pair{others.low1, others.low2}, std::pair{others.low2, others.low1}})
          range.Take(PlaceValue(base - pj - pk, 3, p[u(i)], 9999));
      }
      if (!range.any())
        continue;
      OddsCell& cell = fukusho[u(i - 1)];
      cell.lowest = range.lowest();
      cell.highest = range.highest();
      cell.odds = AppliedOdds(config.DenmaFukushoTekiyo, cell.lowest, cell.highest);
    }
  }
  if (sale[kWakuren] != 0) {
    for (int f = 1; f <= kRaceFrames; ++f) {
      for (int g = f; g <= kRaceFrames; ++g) {
        const FrameTally& a = header.frames[u(f - 1)];
        const FrameTally& b = header.frames[u(g - 1)];
        if (f == g ? a.active < 2 : (a.active == 0 || b.active == 0))
          continue;
        double sum = 0;
        const size_t na = std::min<size_t>(a.runners, a.horses.size());
        const size_t nb = std::min<size_t>(b.runners, b.horses.size());
        for (size_t x = 0; x < na; ++x) {
          for (size_t y = f == g ? x + 1 : 0; y < nb; ++y) {
            const int i = a.horses[x], j = b.horses[y];
            if (running[u(i)] && running[u(j)])
              sum += pair(i, j);
          }
        }
        wakuren[u(f - 1)][u(g - 1)].odds = PredictedValue(rate(kWakuren), sum, 0.00001, 99999);
      }
    }
  }
  for (int i = 1; i <= last; ++i) {
    if (!running[u(i)])
      continue;
    for (int j = 1; j <= last; ++j) {
      if (j == i || !running[u(j)])
        continue;
      if (sale[kUmatan] != 0)
        umatan[u(i - 1)][u(j - 1)].odds = PredictedValue(rate(kUmatan), ordered(i, j), 0.000001, 999999);
      if (j > i && sale[kUmaren] != 0)
        umaren[u(i - 1)][u(j - 2)].odds = PredictedValue(rate(kUmaren), pair(i, j), 0.000001, 999999);
      if (j > i && sale[kWide] != 0) {
        const double d = pair(i, j);
        // The value is monotone in the numerator: only its smallest and largest are rounded.
        Extremes numerators;
        if (d != 0) {
          for (int k = 1; k <= last; ++k) {
            if (k != i && k != j && running[u(k)])
              numerators.Take(rate(kWide) - d - pair(i, k) - pair(j, k));
          }
        }
        ValueRange range;
        if (numerators.count > 0) {
          range.Take(PlaceValue(numerators.low1, 3, d, 99999));
          range.Take(PlaceValue(numerators.high1, 3, d, 99999));
        }
        wide[u(i - 1)][u(j - 2)].odds =
            range.any() ? AppliedOdds(config.DenmaWideTekiyo, range.lowest(), range.highest()) : 0;
      }
      if (trifecta) {
        const auto& probabilities = scratch_[u(i)][u(j)];
        std::array<double, kRaceHorses + 1> quotients;
        for (int k = 1; k <= last; ++k)
          quotients[u(k)] = rate(kSanrentan) / probabilities[u(k)] * 10;
        for (int k = 1; k <= last; ++k) {
          if (k != i && k != j && running[u(k)]) {
            sanrentan[u(i - 1)][u(j - 1)][u(k - 1)].odds =
                PredictedValueOf(probabilities[u(k)], quotients[u(k)], 0.0000001, 9999999);
          }
        }
      }
      for (int k = j + 1; trio && i < j && k <= last; ++k) {
        if (!running[u(k)])
          continue;
        const double sum = ordered3(i, j, k) + ordered3(i, k, j) + ordered3(j, i, k) + ordered3(j, k, i) +
                           ordered3(k, i, j) + ordered3(k, j, i);
        sanrenpuku[u(i - 1)][u(j - 2)][u(k - 3)].odds =
            PredictedValue(rate(kSanrenpuku), sum, 0.000001, 999999);
      }
    }
  }
}

void TRace::ComputePredictedComposites() {
  const bool sold = sale[kSanrentan] != 0;
  const RunningHorses running(*this);
  FieldSums trifecta;
  if (sold)
    SumOrdered(*this, running, kSanrentan, trifecta, scratch_, false);  // the sums anywhere stay real
  for (int h = 1; h <= running.last; ++h) {
    MemberInfo& r = runners[static_cast<size_t>(h)];
    if (!running.at(h))
      continue;
    if (sold) {
      const PositionSums& s = trifecta[static_cast<size_t>(h)];
      r.composite[kCompSanrentanFirstTwo] = s.first_two.Value();
      r.composite[kCompSanrentanSecond] = s.second.Value();
      r.composite[kCompSanrentanThird] = s.third.Value();
    }
    r.best_value = {tansho[static_cast<size_t>(h - 1)].odds / 10.0, r.composite[kCompSanrentanFirstTwo],
                    fukusho[static_cast<size_t>(h - 1)].odds / 10.0, r.composite[kCompSanrentanSecond],
                    r.composite[kCompSanrentanThird]};
    r.best_type = {kTansho, kSanrentan, kFukusho, kSanrentan, kSanrentan};
  }
}

}  // namespace turfline
