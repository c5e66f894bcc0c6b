#pragma once

#include <array>
#include <cstdint>

#include "betting/RunnerField.h"
#include "race/Race.h"

// The combination engine: from the per-runner position flags (S1, S2, S3) to the race's list of bet
// combinations, for every bet type, method, conversion and "ﾏﾙﾁ".
namespace turfline {

// Method codes.
enum Method {
  kTsujo = 0,
  kFormation = 1,
  kBox = 2,
  kNagashi = 3,  // 1着ながし, 軸1頭ながし
  kNagashi2nd = 4,
  kNagashi3rd = 5,
  kNagashi12 = 6,  // 軸2頭ながし, 1,2着ながし
  kNagashi13 = 7,
  kNagashi23 = 8,
};

// Position flags of every runner, by horse number; [h][0] first position (S1), [1] second, [2] third.
using PositionFlags = std::array<std::array<bool, 3>, kMaxRunners + 1>;

// The list the engine fills (the race object's combination list). AddCombination appends a combination
// when it is valid and on sale (numbers of pairs and unordered triples in any order; they are stored
// ascending), and answers whether it did; IsValidCombination answers for numbers in stored order.
class ICombinationList {
 public:
  virtual ~ICombinationList() = default;
  virtual void ClearCombinationList(int capacity) = 0;
  virtual bool AddCombination(int bet_type, int first, int second, int third) = 0;
  virtual bool IsValidCombination(int bet_type, int first, int second, int third) const = 0;
  virtual int CombinationCount() const = 0;
};

// The entries a generator clears for a bet type and conversion: 24, 36, 153, 306, 816 or 4896.
int CombinationListCapacity(int bet_type, int conversion);

struct GenerationResult {
  int count = 0;
  // The selection yields more combinations than the list holds: it stopped full.
  bool overflow = false;
};

// The text shown when a selection yields more combinations than the list holds.
inline constexpr const char* kTooManyCombinationsMessage =
    "買い目が多すぎます（4896点まで）。選択を減らしてください。";

// Clears the list and fills it by the rule of the bet type, method and conversion (0 none, 1 and 2 the
// two conversion choices of the bet type). Loops run over horse numbers 1 to registered, the first
// position outermost; combinations already listed are skipped where a rule can repeat one.
GenerationResult GenerateCombinationList(const RunnerField& field, const PositionFlags& flags, int bet_type,
                                         int method, int conversion, bool multi, ICombinationList& list);

}  // namespace turfline
