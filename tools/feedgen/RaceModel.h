#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The race model of the feed generator: one probability model per race (a strength per runner) from
// which the finishing order is drawn and the odds of every bet type are computed, so that odds,
// popularity, results and payouts agree with each other.
namespace turfline::feedgen {

// A small deterministic generator (splitmix64): the same seed gives the same feed on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  // REQUIRES: lo <= hi. Inclusive.
  int Uniform(int lo, int hi);
  double Unit();  // [0, 1)
  bool Chance(double probability) { return Unit() < probability; }
  double Normal();

 private:
  uint64_t state_;
};

// Combines two values into a seed.
uint64_t MixSeed(uint64_t a, uint64_t b);

inline constexpr int kMaxHorses = 18;

// Canonical entry order of the odds blocks over horses 1–18 (pairs ascending, ordered pairs, triples).
struct Combination {
  int first = 0, second = 0, third = 0;
};
const std::vector<Combination>& PairCombinations();    // 153: quinella and wide
const std::vector<Combination>& OrderedPairs();        // 306: exacta
const std::vector<Combination>& TripleCombinations();  // 816: trio
const std::vector<Combination>& OrderedTriples();      // 4896: trifecta
// The 36 bracket pairs (a <= b) of frames 1–8.
const std::vector<Combination>& BracketPairs();

// Bet type numbers of the program: 1 win … 8 trifecta.
enum BetType { kWin = 1, kPlace, kBracket, kQuinella, kWide, kExacta, kTrio, kTrifecta };

// Odds x10 of one entry; 0 = no odds (a scratched horse or a combination that cannot happen).
struct OddsEntry {
  Combination combination;
  int odds = 0;
  int odds_high = 0;  // place and wide: the highest odds
  int popularity = 0;
  double probability = 0;
};

struct RaceOdds {
  std::array<std::vector<OddsEntry>, 9> by_type;  // index: bet type
  std::array<int64_t, 9> votes{};                 // total votes per bet type (units of 100 yen)
  int place_count = 0;                            // 0 none, 2 or 3
  bool bracket_sold = false;
  bool trifecta_sold = true;
};

// One payout entry of the payout record.
struct Payout {
  Combination combination;
  int64_t yen = 0;  // per 100 yen
  int popularity = 0;
};

struct RaceResult {
  std::array<std::vector<Payout>, 9> by_type;  // empty vector and not sold: see sold
  std::array<bool, 9> sold{};
};

// Inputs of a race: strengths per horse number (index 1..runners) and which horses are scratched.
struct RaceField {
  int runners = 0;
  std::array<double, kMaxHorses + 1> strength{};
  std::array<bool, kMaxHorses + 1> scratched{};
  std::array<int, kMaxHorses + 1> frame{};
};

// Win probabilities and odds of all bet types. payback: the share of each pool paid back, by bet
// type (index 1–8). vote_scale: total votes of the win pool. rank_all: rank every entry by popularity
// of trio and trifecta too (needed for odds records); otherwise theirs is ranked only for the payouts.
RaceOdds ComputeOdds(const RaceField& field, const std::array<double, 9>& payback, int64_t vote_scale,
                     bool rank_all);

// The field as the pools see it minutes_before the start: flatter the earlier (favourites longer, as the
// late money goes mostly to them), each runner a little off by an opinion drawn once per race (seed)
// that fades toward the start; the final field at the start.
RaceField MorningField(const RaceField& final_field, double minutes_before, uint64_t seed);
// The share of the final pools already bet minutes_before the start (most money comes late).
double PoolShareBefore(double minutes_before);

// Finishing positions (index: horse number; 0 for a scratched horse), drawn from the strengths; one
// dead heat with the given probability.
std::array<int, kMaxHorses + 1> DrawFinish(const RaceField& field, Random& random, double dead_heat_chance);

// Winning combinations and their payouts from the finishing positions and the odds.
RaceResult ComputePayouts(const RaceField& field, const std::array<int, kMaxHorses + 1>& position,
                          const RaceOdds& odds);

}  // namespace turfline::feedgen
