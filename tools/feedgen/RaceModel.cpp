/*
 * Implements the race model from runner strengths. A seeded splitmix64 generator drives every
 * random choice. Fixed tables list each bet type's combinations in odds-block order, and
 * ComputeOdds turns the strengths into Harville probabilities, odds, popularity ranks and vote
 * totals. MorningField and PoolShareBefore derive earlier views of the same race, and DrawFinish
 * draws positions from the same strengths. ComputePayouts reads the winning combinations from
 * those positions and prices them from ComputeOdds' RaceOdds. The combination tables are built
 * once on first use and are read by all later calls.
 */
#include "feedgen/RaceModel.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace turfline::feedgen {

uint64_t Random::Next() {
  // Adds the fixed splitmix64 increment to the state and mixes the sum with two xor-shift-multiply
  // rounds, so outputs look unrelated although the state only steps by a constant.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

int Random::Uniform(int lo, int hi) {
  // Reduces a full 64-bit draw modulo the span size; Uniform(0, 2) has a span of 3 and returns 0,
  // 1 or 2.
  return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1));
}

double Random::Unit() {
  // Keeps the top 53 bits, a double's precision, and scales by 2^-53 (the constant), so the result
  // lies in [0, 1) and never reaches 1.
  return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

double Random::Normal() {
  // Box–Muller: u is kept above zero because log(0) is infinite; the second Unit() gives the
  // angle, 6.28… being 2π.
  double u = std::max(Unit(), 1e-12);
  return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * Unit());
}

uint64_t MixSeed(uint64_t a, uint64_t b) {
  // a is multiplied and b offset before the xor, and the first output of a generator seeded with
  // the result is returned.
  Random random(a * 0x9E3779B97F4A7C15ULL ^ (b + 0x632BE59BD9B4E019ULL));
  return random.Next();
}

namespace {

// Combination lists in odds-block order plus reverse lookups from horse or frame numbers to a list
// index; the arrays are sized so numbers index them directly, row and column 0 unused.
struct Tables {
  std::vector<Combination> pairs, ordered_pairs, triples, ordered_triples, brackets;
  int pair_index[kMaxHorses + 1][kMaxHorses + 1]{};
  int ordered_pair_index[kMaxHorses + 1][kMaxHorses + 1]{};
  int triple_index[kMaxHorses + 1][kMaxHorses + 1][kMaxHorses + 1]{};
  int bracket_index[9][9]{};

  Tables() {
    for (int i = 1; i <= kMaxHorses; ++i) {
      for (int j = i + 1; j <= kMaxHorses; ++j) {
        // Pairs go in ascending order (1-2, 1-3, …, 17-18) and both index orders map to the same
        // entry, so lookups need not sort the two horses.
        pair_index[i][j] = pair_index[j][i] = static_cast<int>(pairs.size());
        pairs.push_back({i, j, 0});
      }
    }
    for (int i = 1; i <= kMaxHorses; ++i) {
      for (int j = 1; j <= kMaxHorses; ++j) {
        if (i == j)
          continue;
        // First horse major, so 1-2 is entry 0 and 2-1 is entry 17.
        ordered_pair_index[i][j] = static_cast<int>(ordered_pairs.size());
        ordered_pairs.push_back({i, j, 0});
      }
    }
    for (int i = 1; i <= kMaxHorses; ++i) {
      for (int j = i + 1; j <= kMaxHorses; ++j) {
        for (int k = j + 1; k <= kMaxHorses; ++k) {
          int index = static_cast<int>(triples.size());
          // All six orders of the same three horses share one index, so a finishing order can be
          // looked up as a trio without sorting.
          for (auto [a, b, c] : {std::array{i, j, k}, std::array{i, k, j}, std::array{j, i, k},
                                 std::array{j, k, i}, std::array{k, i, j}, std::array{k, j, i}}) {
            triple_index[a][b][c] = index;
          }
          triples.push_back({i, j, k});
        }
      }
    }
    // No index table here: ComputeOdds computes the position of i, j, k in this lexicographic
    // order directly.
    for (int i = 1; i <= kMaxHorses; ++i) {
      for (int j = 1; j <= kMaxHorses; ++j) {
        for (int k = 1; k <= kMaxHorses; ++k) {
          if (i != j && j != k && i != k)
            ordered_triples.push_back({i, j, k});
        }
      }
    }
    // A frame pairs with itself too (a <= b), since two horses of one frame make bracket a-a; 8
    // frames give 36 entries.
    for (int a = 1; a <= 8; ++a) {
      for (int b = a; b <= 8; ++b) {
        bracket_index[a][b] = bracket_index[b][a] = static_cast<int>(brackets.size());
        brackets.push_back({a, b, 0});
      }
    }
  }
};

const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

std::vector<OddsEntry> EntriesOf(const std::vector<Combination>& combinations) {
  // Entries start with no odds, popularity or probability; ComputeOdds fills them by table index.
  std::vector<OddsEntry> entries(combinations.size());
  for (size_t i = 0; i < combinations.size(); ++i)
    entries[i].combination = combinations[i];
  return entries;
}

int OddsOf(double payback, double probability, double factor = 1.0) {
  // Zero probability means the combination cannot happen and gets 0, the no-odds value. Otherwise
  // odds x10 = payback / probability × factor × 10, floored and kept between 10 (odds 1.0) and
  // 2e9, which fits an int: payback 0.8 and probability 0.25 give 32.
  if (probability <= 0)
    return 0;
  double odds = payback / probability * factor * 10.0;
  return static_cast<int>(std::clamp(std::floor(odds), 10.0, 2.0e9));
}

}  // namespace

const std::vector<Combination>& PairCombinations() {
  return GetTables().pairs;
}
const std::vector<Combination>& OrderedPairs() {
  return GetTables().ordered_pairs;
}
const std::vector<Combination>& TripleCombinations() {
  return GetTables().triples;
}
const std::vector<Combination>& OrderedTriples() {
  return GetTables().ordered_triples;
}
const std::vector<Combination>& BracketPairs() {
  return GetTables().brackets;
}

RaceOdds ComputeOdds(const RaceField& field, const std::array<double, 9>& payback, int64_t vote_scale,
                     bool rank_all) {
  const Tables& t = GetTables();
  RaceOdds odds;
  std::array<double, kMaxHorses + 1> p{};
  double total = 0;
  int starters = 0;
  // Only starters are normalised into win probabilities summing to 1; scratched horses keep p = 0,
  // which every later loop uses to skip them.
  for (int h = 1; h <= field.runners; ++h) {
    if (field.scratched[h])
      continue;
    total += field.strength[h];
    ++starters;
  }
  for (int h = 1; h <= field.runners; ++h) {
    if (!field.scratched[h])
      p[h] = field.strength[h] / total;
  }
  // With 7 starters place pays the top two; 8 or more pay three; brackets need 9.
  odds.place_count = starters >= 8 ? 3 : starters >= 5 ? 2 : 0;
  odds.bracket_sold = starters >= 9;

  auto& win = odds.by_type[kWin];
  // Win and place always hold 18 entries indexed by horse number minus 1; entries beyond the
  // runners keep probability 0 and get no odds.
  win.assign(kMaxHorses, {});
  auto& place = odds.by_type[kPlace];
  place.assign(kMaxHorses, {});
  for (int h = 1; h <= kMaxHorses; ++h)
    win[h - 1].combination = place[h - 1].combination = {h, 0, 0};
  auto& bracket = odds.by_type[kBracket] = EntriesOf(t.brackets);
  auto& quinella = odds.by_type[kQuinella] = EntriesOf(t.pairs);
  auto& wide = odds.by_type[kWide] = EntriesOf(t.pairs);
  auto& exacta = odds.by_type[kExacta] = EntriesOf(t.ordered_pairs);
  auto& trio = odds.by_type[kTrio] = EntriesOf(t.triples);
  auto& trifecta = odds.by_type[kTrifecta] = EntriesOf(t.ordered_triples);

  // Harville: each place is won in proportion to the strengths of the horses still running.
  std::array<double, kMaxHorses + 1> place2{}, place3{};
  for (int i = 1; i <= field.runners; ++i) {
    if (p[i] <= 0)
      continue;
    win[i - 1].probability = p[i];
    for (int j = 1; j <= field.runners; ++j) {
      if (j == i || p[j] <= 0)
        continue;
      // Harville second place: j wins among the others, p[j] / (1 - p[i]). Quinella adds both
      // orders, and place2 collects each horse's top-two chance.
      double pij = p[i] * p[j] / (1.0 - p[i]);
      exacta[t.ordered_pair_index[i][j]].probability = pij;
      quinella[t.pair_index[i][j]].probability += pij;
      place2[i] += pij;
      place2[j] += pij;
      for (int k = 1; k <= field.runners; ++k) {
        if (k == i || k == j || p[k] <= 0)
          continue;
        // Each ordered outcome adds once to its trio, to each of its three pairs for wide (both in
        // the top three) and to each horse's top-three chance.
        double pijk = pij * p[k] / (1.0 - p[i] - p[j]);
        // Position in the lexicographic ordered-triple list: 17 × 16 entries per first horse, j
        // and k counted among unused horses; 2-1-3 gives (17 + 0) × 16 + 0 = 272, the first entry
        // led by horse 2. The constants require kMaxHorses to be 18.
        trifecta[static_cast<size_t>(((i - 1) * 17 + (j - 1 - (j > i))) * 16 + (k - 1 - (k > i) - (k > j)))]
            .probability = pijk;
        trio[t.triple_index[i][j][k]].probability += pijk;
        wide[t.pair_index[i][j]].probability += pijk;
        wide[t.pair_index[i][k]].probability += pijk;
        wide[t.pair_index[j][k]].probability += pijk;
        place3[i] += pijk;
        place3[j] += pijk;
        place3[k] += pijk;
      }
    }
  }
  for (int h = 1; h <= field.runners; ++h) {
    // With place unsold the probability stays 0 and the entries get no odds.
    place[h - 1].probability = odds.place_count == 3 ? place3[h] : odds.place_count == 2 ? place2[h] : 0;
  }
  if (odds.bracket_sold) {
    for (int i = 1; i <= field.runners; ++i) {
      for (int j = i + 1; j <= field.runners; ++j) {
        if (p[i] > 0 && p[j] > 0) {
          // A bracket wins when the first two come from those frames in either order, so it sums
          // the quinella probabilities of their horse pairs; frame numbers must be 1 to 8.
          bracket[t.bracket_index[field.frame[i]][field.frame[j]]].probability +=
              quinella[t.pair_index[i][j]].probability;
        }
      }
    }
  }

  for (int type = kWin; type <= kTrifecta; ++type) {
    for (OddsEntry& entry : odds.by_type[type]) {
      // Place and wide quote a range: payback 0.8 and probability 0.5 give 12 with factor 0.8 and
      // 22 with 1.4.
      if (type == kPlace || type == kWide) {
        entry.odds = OddsOf(payback[type], entry.probability, 0.8);
        entry.odds_high = OddsOf(payback[type], entry.probability, 1.4);
      } else {
        entry.odds = OddsOf(payback[type], entry.probability);
      }
    }
    // Trio and trifecta then keep popularity 0; ComputePayouts ranks their winners through
    // PopularityOf.
    if (!rank_all && type >= kTrio)
      continue;
    // Popularity: rank by probability, the earlier entry first among equals.
    auto& entries = odds.by_type[type];
    std::vector<int> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps table order among equal probabilities; zero-probability entries stay at
    // popularity 0.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return entries[a].probability > entries[b].probability; });
    int rank = 0;
    for (int index : order) {
      if (entries[index].probability > 0)
        entries[index].popularity = ++rank;
    }
  }
  static constexpr double kVoteShare[9] = {0, 1.0, 0.55, 0.25, 1.3, 0.6, 1.0, 1.6, 3.2};
  for (int type = kWin; type <= kTrifecta; ++type) {
    // With vote_scale 10,000 the win pool gets 10,000 votes and the trifecta pool 32,000; unsold
    // pools are zeroed below.
    odds.votes[type] = static_cast<int64_t>(static_cast<double>(vote_scale) * kVoteShare[type]);
  }
  if (odds.place_count == 0)
    odds.votes[kPlace] = 0;
  if (!odds.bracket_sold)
    odds.votes[kBracket] = 0;
  return odds;
}

namespace {
// How far before the start the morning odds begin to move toward the final ones (minutes).
constexpr double kMorning = 240;
}  // namespace

RaceField MorningField(const RaceField& final_field, double minutes_before, uint64_t seed) {
  // early is 0 at the start and 1 from 240 minutes out. The power flattens strength ratios (at 240
  // minutes 4:1 becomes about 2.46:1); at early = 0 power and factor vanish and the final
  // strengths return unchanged.
  const double early = std::clamp(minutes_before / kMorning, 0.0, 1.0);
  RaceField field = final_field;
  Random random(seed);
  // One Normal per horse in horse order from the same seed, so a horse keeps its opinion at every
  // minutes_before and only its weight fades.
  for (int h = 1; h <= field.runners; ++h) {
    const double opinion = random.Normal();
    field.strength[h] = std::pow(final_field.strength[h], 1 - 0.35 * early) * std::exp(0.2 * early * opinion);
  }
  return field;
}

double PoolShareBefore(double minutes_before) {
  const double early = std::clamp(minutes_before / kMorning, 0.0, 1.0);
  // 0.15 of the pool from 240 minutes out, 0.3625 at 120 minutes, all at the start.
  return 0.15 + 0.85 * (1 - early) * (1 - early);
}

std::array<int, kMaxHorses + 1> DrawFinish(const RaceField& field, Random& random, double dead_heat_chance) {
  std::vector<int> remaining;
  for (int h = 1; h <= field.runners; ++h) {
    if (!field.scratched[h])
      remaining.push_back(h);
  }
  std::vector<int> order;
  // Picks finishers one at a time in proportion to strength among those left, the Harville process
  // ComputeOdds prices.
  while (!remaining.empty()) {
    double sum = 0;
    for (int h : remaining)
      sum += field.strength[h];
    double pick = random.Unit() * sum;
    // The last horse is the default in case rounding never takes pick below zero.
    size_t chosen = remaining.size() - 1;
    for (size_t i = 0; i < remaining.size(); ++i) {
      pick -= field.strength[remaining[i]];
      if (pick < 0) {
        chosen = i;
        break;
      }
    }
    order.push_back(remaining[chosen]);
    remaining.erase(remaining.begin() + static_cast<long>(chosen));
  }
  std::array<int, kMaxHorses + 1> position{};
  int tied_place = -1;
  // The Chance draw happens only with four or more finishers. tied_place 1 gives the first four
  // finishers positions 1, 2, 2, 4.
  if (order.size() >= 4 && random.Chance(dead_heat_chance))
    tied_place = random.Uniform(0, 2);
  for (size_t i = 0; i < order.size(); ++i) {
    position[order[i]] = tied_place >= 0 && static_cast<int>(i) == tied_place + 1 ? position[order[i - 1]]
                                                                                  : static_cast<int>(i) + 1;
  }
  return position;
}

namespace {

// Every finishing order the positions allow (horses sharing a position in either order).
void Linearizations(std::vector<std::vector<int>> groups, size_t index, std::vector<int>& prefix,
                    std::vector<std::vector<int>>& out) {
  // groups is taken by value, so each level permutes its own copy; prefix grows per permutation
  // and is cut back to mark. Groups {3}, {5, 7}, {1} give 3-5-7-1 and 3-7-5-1.
  if (index == groups.size()) {
    out.push_back(prefix);
    return;
  }
  std::vector<int>& group = groups[index];
  std::sort(group.begin(), group.end());
  do {
    size_t mark = prefix.size();
    prefix.insert(prefix.end(), group.begin(), group.end());
    Linearizations(groups, index + 1, prefix, out);
    prefix.resize(mark);
  } while (std::next_permutation(group.begin(), group.end()));
}

int PopularityOf(const std::vector<OddsEntry>& entries, size_t index) {
  if (entries[index].popularity > 0)
    return entries[index].popularity;
  // Without a stored rank, gives the rank ComputeOdds' stable sort would: one plus the entries
  // with higher probability, or equal probability and an earlier index.
  int rank = 1;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].probability > entries[index].probability ||
        (i < index && entries[i].probability == entries[index].probability)) {
      ++rank;
    }
  }
  return rank;
}

size_t IndexOf(const std::vector<OddsEntry>& entries, Combination c) {
  for (size_t i = 0; i < entries.size(); ++i) {
    const Combination& e = entries[i].combination;
    if (e.first == c.first && e.second == c.second && e.third == c.third)
      return i;
  }
  return entries.size();
}

}  // namespace

RaceResult ComputePayouts(const RaceField& field, const std::array<int, kMaxHorses + 1>& position,
                          const RaceOdds& odds) {
  RaceResult result;
  std::vector<std::vector<int>> groups;
  // Stops after four filled positions, enough for the top three even with a tie, since a dead heat
  // leaves the next position empty and empty positions are skipped.
  for (int place = 1; place <= kMaxHorses && groups.size() < 4; ++place) {
    std::vector<int> group;
    for (int h = 1; h <= field.runners; ++h) {
      if (position[h] == place)
        group.push_back(h);
    }
    if (!group.empty())
      groups.push_back(group);
  }
  std::vector<std::vector<int>> orders;
  std::vector<int> prefix;
  Linearizations(groups, 0, prefix, orders);

  std::array<std::vector<Combination>, 9> winners;
  auto add = [&](int type, Combination c) {
    for (const Combination& w : winners[type]) {
      if (w.first == c.first && w.second == c.second && w.third == c.third)
        return;
    }
    winners[type].push_back(c);
  };
  auto sorted = [](int a, int b, int c = 0) {
    std::array<int, 3> v{a, b, c};
    std::sort(v.begin(), v.begin() + (c == 0 ? 2 : 3));
    return Combination{v[0], v[1], c == 0 ? 0 : v[2]};
  };
  // Every possible order adds its winners and add drops duplicates: 5 and 7 dead-heating behind 3
  // pay exacta 3-5 and 3-7 and trifecta 3-5-7 and 3-7-5, but trio 3-5-7 once.
  for (const std::vector<int>& o : orders) {
    if (o.size() < 3)
      continue;
    add(kWin, {o[0], 0, 0});
    for (int i = 0; i < odds.place_count; ++i)
      add(kPlace, {o[i], 0, 0});
    add(kBracket, sorted(field.frame[o[0]], field.frame[o[1]]));
    add(kQuinella, sorted(o[0], o[1]));
    add(kWide, sorted(o[0], o[1]));
    if (odds.place_count == 3) {
      add(kWide, sorted(o[0], o[2]));
      add(kWide, sorted(o[1], o[2]));
    }
    add(kExacta, {o[0], o[1], 0});
    add(kTrio, sorted(o[0], o[1], o[2]));
    add(kTrifecta, {o[0], o[1], o[2]});
  }

  for (int type = kWin; type <= kTrifecta; ++type) {
    // ComputeOdds leaves trifecta_sold true; only a caller clearing it stops trifecta payouts.
    result.sold[type] = !(type == kPlace && odds.place_count == 0) &&
                        !(type == kBracket && !odds.bracket_sold) &&
                        !(type == kTrifecta && !odds.trifecta_sold);
    if (!result.sold[type])
      continue;
    std::sort(winners[type].begin(), winners[type].end(), [](const Combination& a, const Combination& b) {
      return std::tie(a.first, a.second, a.third) < std::tie(b.first, b.second, b.third);
    });
    // A dead heat shares the pool between the winning combinations.
    const size_t usual = type == kPlace  ? static_cast<size_t>(odds.place_count)
                         : type == kWide ? (odds.place_count == 3 ? 3u : 1u)
                                         : 1u;
    const bool shared = winners[type].size() > usual;
    const auto& entries = odds.by_type[type];
    for (const Combination& c : winners[type]) {
      size_t index = IndexOf(entries, c);
      if (index == entries.size())
        continue;
      const OddsEntry& entry = entries[index];
      // Place and wide pay a quarter of the way to the high odds (12 and 22 give 14 by integer
      // division); odds x10 times 10 is yen per 100 yen, so 140.
      int64_t odds_x10 = entry.odds_high > 0 ? entry.odds + (entry.odds_high - entry.odds) / 4 : entry.odds;
      int64_t yen = odds_x10 * 10;
      if (shared)
        yen /= 2;
      // Rounded down to 10 yen with a 100 yen minimum: 140 halved for a dead heat is 70 and pays
      // 100.
      yen = std::max<int64_t>(100, yen / 10 * 10);
      result.by_type[type].push_back({c, yen, PopularityOf(entries, index)});
    }
  }
  return result;
}

}  // namespace turfline::feedgen
