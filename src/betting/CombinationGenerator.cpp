/*
 * Expands the per-runner position flags into the race's bet combinations. GenerateCombinationList
 * clears the list to a capacity for the bet type, clamps the runner count, and runs a Generator.
 * The Generator picks a loop from the bet type and the type its conversion yields, and sends every
 * combination through an Emitter. The Emitter appends to the list, skips repeats when asked, and
 * answers false once the list is full. That false passes back up through every emit call, so all
 * the loops stop. The method decides which positions loop only over their first flagged runner.
 */
#include "betting/CombinationGenerator.h"

#include <algorithm>
#include <bitset>
#include <tuple>

#include "foundation/General.h"

namespace turfline {

namespace {

// Horse numbers 1 to kMaxRunners index directly; slot 0 stands for the unused second or third
// number of shorter combinations.
constexpr int kSlots = kMaxRunners + 1;

// The bet type a conversion turns bet_type into; 0 when the bet type offers no such conversion.
int ResultBetType(int bet_type, int conversion) {
  // Rows follow the bet-type codes 1 to 8; column 0 is no conversion and holds the type itself.
  // For example, row kUmaren, column 1 is kUmatan, so a quinella selection with conversion 1
  // becomes exactas in both orders.
  static constexpr int kConverted[9][3] = {
      {0, 0, 0},
      {kTansho, kUmatan, kSanrentan},
      {kFukusho, kSanrenpuku, kSanrentan},
      {kWakuren, kWakuren, kWakuren},
      {kUmaren, kUmatan, kSanrentan},
      {kWide, kSanrenpuku, kSanrentan},
      {kUmatan, kSanrentan, 0},
      {kSanrenpuku, kSanrentan, 0},
      {kSanrentan, kSanrentan, kSanrentan},
  };
  // Out-of-range input is caught before it can index the table.
  if (bet_type < 1 || bet_type > 8 || conversion < 0 || conversion > 2)
    return 0;
  return kConverted[bet_type][conversion];
}

// Appends to the list, stops once it is full, and skips repeats where a rule asks for it. The repeat
// table is sized for every runner slot, so no selection can index outside it.
class Emitter {
 public:
  explicit Emitter(ICombinationList& list) : list_(list) {}

  // False once the list is full and a further valid combination was refused: the caller stops.
  bool Add(int bet_type, int a, int b = 0, int c = 0) {
    // When the list is full, only a combination the list would accept counts as overflow; an
    // invalid one is dropped with true, so the loops go on looking.
    if (list_.CombinationCount() >= kCombinationCapacity) {
      if (list_.IsValidCombination(bet_type, a, b, c)) {
        overflow_ = true;
        return false;
      }
      return true;
    }
    // The list itself refuses combinations that are invalid or not on sale, so the count does not
    // grow for them.
    list_.AddCombination(bet_type, a, b, c);
    return true;
  }
  // The same, skipping a combination already emitted (unordered types by their sorted numbers).
  bool AddOnce(int bet_type, int a, int b = 0, int c = 0) {
    // Unordered types share one key for every order of their numbers, so (5, 2) and (2, 5) of a
    // quinella are taken once.
    int x = a, y = b, z = c;
    if (bet_type == kSanrenpuku) {
      const Triple t = SortTriple(a, b, c);
      x = t.first, y = t.second, z = t.third;
    } else if (bet_type == kUmaren || bet_type == kWide || bet_type == kWakuren) {
      std::tie(x, y) = OrderPair(a, b);
    }
    // Each number is below kSlots because registered is clamped, so the key stays inside seen_.
    // The key ignores the bet type; every path in Run calls AddOnce with a single bet type.
    const size_t key = (static_cast<size_t>(x) * kSlots + y) * kSlots + z;
    if (seen_[key])
      return true;
    // The key is marked before the add, so a refused add is not retried; the run stops on that
    // refusal anyway.
    seen_[key] = true;
    return Add(bet_type, a, b, c);
  }
  // The six orders of (i, j, k), each once.
  bool AddSixOrders(int i, int j, int k) {
    // The && chain stops at the first refusal. Triples such as (1,2,3) and (2,1,3) from the loops
    // give the same six orders, and only the first set is added.
    return AddOnce(kSanrentan, i, j, k) && AddOnce(kSanrentan, i, k, j) && AddOnce(kSanrentan, j, i, k) &&
           AddOnce(kSanrentan, j, k, i) && AddOnce(kSanrentan, k, i, j) && AddOnce(kSanrentan, k, j, i);
  }
  bool overflow() const { return overflow_; }

 private:
  ICombinationList& list_;
  // Fresh for each Emitter, and one Emitter is made per GenerateCombinationList call, so repeats
  // are only tracked within one run.
  std::bitset<kSlots * kSlots * kSlots> seen_;
  bool overflow_ = false;
};

// Which positions of a triple use only their first runner.
struct FirstOnly {
  bool i = false, j = false, k = false;
};

// Which runners a position loop runs over.
enum class Pool { kS2, kS3, kRunning };

class Generator {
 public:
  Generator(const RunnerField& field, const PositionFlags& flags, int method, bool multi, Emitter& out)
      : field_(field), flags_(flags), method_(method), multi_(multi), out_(out), n_(field.registered) {}

  // A conversion the bet type does not offer emits nothing. The branches test result (the
  // converted type) to choose the loop, and bet_type to choose the order rules.
  void Run(int bet_type, int conversion) {
    const int result = ResultBetType(bet_type, conversion);
    if (result == 0)
      return;
    Emitter& out = out_;
    switch (bet_type) {
      case kTansho:
      case kFukusho:
        // A win converted to a trifecta keeps the S1 runner first. A place converted to a trifecta
        // emits all six orders of each triple, since AddSixOrders is used there.
        if (result == bet_type)
          Singles(bet_type);
        else if (result == kUmatan)
          Pairs(Pool::kRunning, [&](int i, int j) { return out.Add(kUmatan, i, j); });
        else if (result == kSanrenpuku)
          Triples(Pool::kRunning, Pool::kRunning,
                  [&](int i, int j, int k) { return out.AddOnce(kSanrenpuku, i, j, k); });
        else if (bet_type == kTansho)
          Triples(Pool::kRunning, Pool::kRunning,
                  [&](int i, int j, int k) { return out.Add(kSanrentan, i, j, k); });
        else
          Triples(Pool::kRunning, Pool::kRunning,
                  [&](int i, int j, int k) { return out.AddSixOrders(i, j, k); });
        return;
      // Bracket quinella converts to itself in every column, so the conversion changes nothing
      // here.
      case kWakuren:
        BracketPairs();
        return;
      case kUmaren:
      case kWide:
        if (result == bet_type)
          UnorderedPairs(bet_type);
        else if (result == kUmatan)
          Pairs(Pool::kS2,
                [&](int i, int j) { return out.AddOnce(kUmatan, i, j) && out.AddOnce(kUmatan, j, i); });
        else if (result == kSanrenpuku)
          Triples(Pool::kS2, Pool::kRunning,
                  [&](int i, int j, int k) { return out.AddOnce(kSanrenpuku, i, j, k); });
        else if (bet_type == kUmaren)
          Triples(Pool::kS2, Pool::kRunning, [&](int i, int j, int k) {
            // Both orders of the first two runners, with the third runner fixed in third place.
            return out.AddOnce(kSanrentan, i, j, k) && out.AddOnce(kSanrentan, j, i, k);
          });
        else
          Triples(Pool::kS2, Pool::kRunning, [&](int i, int j, int k) { return out.AddSixOrders(i, j, k); });
        return;
      case kUmatan:
        if (result == kUmatan)
          ExactaPairs();
        else
          Triples(Pool::kS2, Pool::kRunning,
                  [&](int i, int j, int k) { return out.Add(kSanrentan, i, j, k); });
        return;
      case kSanrenpuku:
        if (result == kSanrenpuku)
          TrioSets();
        else
          Triples(Pool::kS2, Pool::kS3, [&](int i, int j, int k) { return out.AddSixOrders(i, j, k); });
        return;
      // Only trifecta reaches here, because ResultBetType has already returned 0 for codes outside
      // 1 to 8.
      default:
        TrifectaTriples();
        return;
    }
  }

 private:
  bool S(int horse, int position) const { return flags_[horse][position]; }
  bool In(Pool pool, int horse) const {
    // kS2 tests the second-position column and kS3 the third. kRunning ignores the flags and takes
    // every running horse.
    return pool == Pool::kRunning ? field_.IsRunning(horse) : S(horse, pool == Pool::kS2 ? 1 : 2);
  }
  int FirstWith(int position) const {
    for (int h = 1; h <= n_; ++h) {
      if (S(h, position))
        return h;
    }
    // 0 means no runner has the flag; ExactaPairs then emits nothing.
    return 0;
  }

  // Each runner with S1: 単勝, 複勝.
  void Singles(int bet_type) {
    for (int i = 1; i <= n_; ++i) {
      // The method is ignored; every S1 runner gets one combination.
      if (S(i, 0) && !out_.Add(bet_type, i))
        return;
    }
  }

  // emit(i, j) for i with S1 and j ≠ i from the pool; emit answers false to stop.
  template <class Emit>
  void Pairs(Pool second, Emit&& emit) {
    for (int i = 1; i <= n_; ++i) {
      if (!S(i, 0))
        continue;
      for (int j = 1; j <= n_; ++j) {
        if (j != i && In(second, j) && !emit(i, j))
          return;
      }
    }
  }

  // 枠連: frame pairs from the frames of S1 and S2 runners.
  void BracketPairs() {
    std::array<bool, kMaxFrames + 1> first{}, second{};
    for (int h = 1; h <= n_; ++h) {
      const int frame = field_.FrameOf(h);
      // A horse without a valid frame number adds to no frame.
      if (frame < 1 || frame > kMaxFrames)
        continue;
      first[frame] = first[frame] || S(h, 0);
      second[frame] = second[frame] || S(h, 1);
    }
    // 通常 and ながし use only the first frame that has an S1 runner.
    const bool only_first_f = method_ == kTsujo || method_ == kNagashi;
    for (int f = 1; f <= kMaxFrames; ++f) {
      if (!first[f])
        continue;
      for (int g = 1; g <= kMaxFrames; ++g) {
        // Box skips the same frame twice. g < f && first[g] skips a pair already emitted when g
        // was the outer frame: with frames 2 and 5 both in both columns, (2,5) comes from f=2 and
        // (5,2) is skipped at f=5.
        if (!second[g] || (method_ == kBox && f == g) || (g < f && first[g]))
          continue;
        if (!out_.Add(kWakuren, f, g) || method_ == kTsujo)
          return;
      }
      if (only_first_f)
        return;
    }
  }

  // 馬連, ワイド: each pair once.
  void UnorderedPairs(int bet_type) {
    const bool only_first_i = method_ == kTsujo || method_ == kNagashi;
    for (int i = 1; i <= n_; ++i) {
      if (!S(i, 0))
        continue;
      for (int j = 1; j <= n_; ++j) {
        // This is the same repeat rule on horses: with horses 3 and 7 both ticked S1 and S2, (3,7)
        // comes from i=3, and j=3 is skipped at i=7.
        if (j == i || !S(j, 1) || (j < i && S(j, 0) && S(i, 1)))
          continue;
        if (!out_.Add(bet_type, i, j) || method_ == kTsujo)
          return;
      }
      if (only_first_i)
        return;
    }
  }

  // 馬単 without conversion.
  void ExactaPairs() {
    // 2着ながし takes the first S2 runner as the fixed second, and each S1 runner goes first; with
    // multi, the reverse order is added as well.
    if (method_ == kNagashi2nd) {
      const int axis = FirstWith(1);
      for (int j = 1; j <= n_ && axis != 0; ++j) {
        if (j == axis || !S(j, 0))
          continue;
        if (!out_.Add(kUmatan, j, axis) || (multi_ && !out_.Add(kUmatan, axis, j)))
          return;
      }
      return;
    }
    const bool only_first_i = method_ == kTsujo || method_ == kNagashi;
    for (int i = 1; i <= n_; ++i) {
      if (!S(i, 0))
        continue;
      for (int j = 1; j <= n_; ++j) {
        if (j == i || !S(j, 1))
          continue;
        if (!out_.Add(kUmatan, i, j) || (multi_ && !out_.Add(kUmatan, j, i)) || method_ == kTsujo)
          return;
      }
      if (only_first_i)
        return;
    }
  }

  // emit(i, j, k) for i with S1, j ≠ i and k ∉ {i, j} from their pools, only the first of a position
  // where asked; emit answers false to stop.
  template <class Emit>
  void Triples(Pool second, Pool third, Emit&& emit, FirstOnly first = {}) {
    // A first flag breaks out of that position's loop after its first emitted runner, so the
    // position uses only its first eligible horse.
    for (int i = 1; i <= n_; ++i) {
      if (!S(i, 0))
        continue;
      for (int j = 1; j <= n_; ++j) {
        if (j == i || !In(second, j))
          continue;
        for (int k = 1; k <= n_; ++k) {
          if (k == i || k == j || !In(third, k))
            continue;
          if (!emit(i, j, k))
            return;
          if (first.k)
            break;
        }
        if (first.j)
          break;
      }
      if (first.i)
        return;
    }
  }

  // ３連複 without conversion.
  void TrioSets() {
    const int m = method_;
    // i is fixed to the first S1 runner except in formation and box; j is fixed only for 通常 and
    // 1,2着ながし; k is fixed only for 通常.
    const FirstOnly first{m != kFormation && m != kBox, m == kTsujo || m == kNagashi12, m == kTsujo};
    Triples(
        Pool::kS2, Pool::kS3, [&](int i, int j, int k) { return out_.AddOnce(kSanrenpuku, i, j, k); }, first);
  }

  // ３連単, with the further orders of "ﾏﾙﾁ" for the ながし methods; 通常 takes the first of each.
  void TrifectaTriples() {
    const int m = method_;
    // Each position that a method holds as an axis loops only over its first runner; for example,
    // 1着ながし fixes first place, and 2,3着ながし fixes second and third.
    const FirstOnly first{m == kTsujo || m == kNagashi || m == kNagashi12 || m == kNagashi13,
                          m == kTsujo || m == kNagashi2nd || m == kNagashi23,
                          m == kTsujo || m == kNagashi3rd || m == kNagashi23};
    // Multi applies only to the ながし methods, codes 3 to 8, which are contiguous in Method.
    const bool with_multi = multi_ && m >= kNagashi && m <= kNagashi23;
    const auto emit = [&](int i, int j, int k) {
      return out_.Add(kSanrentan, i, j, k) && (!with_multi || MultiOrders(i, j, k));
    };
    Triples(Pool::kS2, Pool::kS3, emit, first);
  }

  bool MultiOrders(int i, int j, int k) {
    Emitter& o = out_;
    switch (method_) {
      case kNagashi:
        // The axis i also goes second, (j,i,k), and third, (k,j,i).
        return o.Add(kSanrentan, j, i, k) && o.Add(kSanrentan, k, j, i);
      case kNagashi2nd:
        return o.Add(kSanrentan, i, k, j) && o.Add(kSanrentan, j, i, k);
      case kNagashi3rd:
        return o.Add(kSanrentan, k, j, i) && o.Add(kSanrentan, i, k, j);
      // The two-axis methods add the other five orders, so each triple appears in all six orders.
      default:
        return o.Add(kSanrentan, i, k, j) && o.Add(kSanrentan, j, i, k) && o.Add(kSanrentan, j, k, i) &&
               o.Add(kSanrentan, k, i, j) && o.Add(kSanrentan, k, j, i);
    }
  }

  const RunnerField& field_;
  const PositionFlags& flags_;
  int method_;
  bool multi_;
  Emitter& out_;
  int n_;
};

}  // namespace

int CombinationListCapacity(int bet_type, int conversion) {
  int type = ResultBetType(bet_type, conversion);
  // A conversion the bet type does not offer falls back to the bet type's own size; a bet type
  // outside 1 to 8 reaches the default.
  if (type == 0)
    type = ResultBetType(bet_type, 0);
  switch (type) {
    case kTansho:
    case kFukusho:
      return 24;
    case kWakuren:
      return 36;
    case kUmaren:
    case kWide:
      return 153;
    case kUmatan:
      return 306;
    case kSanrenpuku:
      return 816;
    default:
      return kCombinationCapacity;
  }
}

GenerationResult GenerateCombinationList(const RunnerField& field, const PositionFlags& flags, int bet_type,
                                         int method, int conversion, bool multi, ICombinationList& list) {
  // The list is cleared first, so the count returned covers only this run.
  list.ClearCombinationList(CombinationListCapacity(bet_type, conversion));
  RunnerField bounded = field;
  // Clamping keeps the horse loops inside flags and the seen_ key inside its bitset, even when
  // registered is out of range.
  bounded.registered = std::clamp(field.registered, 0, kMaxRunners);
  Emitter out(list);
  Generator(bounded, flags, method, multi, out).Run(bet_type, conversion);
  return {list.CombinationCount(), out.overflow()};
}

}  // namespace turfline
