/*
 * Drives the combination generator through a MemoryRace that holds a field of runners and collects
 * generated entries as {bet type, first, second, third}. Position flags record which horses are
 * ticked in each of three columns, and Flags builds them from lists. The tests cover hand-worked
 * cases, conversions to other bet types, random formations and boxes checked against a brute-force
 * set, closed-form counts, the cap at kCombinationCapacity and per-type list capacities. The
 * fixture's Generate resets the race with the given field before every call.
 */
#include "betting/CombinationGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "MemoryRace.h"
#include "foundation/General.h"

namespace turfline {
namespace {

using testing::FieldOf;
using testing::MemoryRace;
using Entry = MemoryRace::Entry;
using List = std::vector<int>;

// Flags are indexed by horse number, then column 0 to 2, and a horse may be ticked in several
// columns, as boxes need.
PositionFlags Flags(const List& s1, const List& s2 = {}, const List& s3 = {}) {
  PositionFlags flags{};
  for (int h : s1)
    flags[h][0] = true;
  for (int h : s2)
    flags[h][1] = true;
  for (int h : s3)
    flags[h][2] = true;
  return flags;
}

class CombinationGeneratorTest : public ::testing::Test {
 protected:
  std::vector<Entry> Generate(const RunnerField& field, const PositionFlags& flags, int bet_type, int method,
                              int conversion = 0, bool multi = false) {
    memory.Reset(field);
    // Each call starts from a race reset to the given field, so one case's entries never depend on
    // an earlier one.
    const GenerationResult result = memory.Generate(flags, bet_type, method, conversion, multi);
    const std::vector<Entry> entries = memory.Entries();
    // The reported count must equal the entries actually stored, and no case routed through this
    // helper may overflow.
    EXPECT_EQ(result.count, static_cast<int>(entries.size()));
    EXPECT_FALSE(result.overflow);
    return entries;
  }

  MemoryRace memory;
};

TEST_F(CombinationGeneratorTest, WorkedExamples) {
  const RunnerField field = FieldOf(12);  // frames 1–4 single, 5–8 two horses (5-6, 7-8, 9-10, 11-12)
  const struct {
    const char* name;
    int bet_type, method, conversion;
    bool multi;
    PositionFlags flags;
    std::vector<Entry> expected;
  } cases[] = {
      {"馬連 formation 1,2 × 1,2", kUmaren, kFormation, 0, false, Flags({1, 2}, {1, 2}), {{4, 1, 2, 0}}},
      {"馬単 1着ながし multi",
       kUmatan,
       kNagashi,
       0,
       true,
       Flags({3}, {1, 5}),
       {{6, 3, 1, 0}, {6, 1, 3, 0}, {6, 3, 5, 0}, {6, 5, 3, 0}}},
      {"馬単 2着ながし multi",
       kUmatan,
       kNagashi2nd,
       0,
       true,
       Flags({1, 5}, {3}),
       {{6, 1, 3, 0}, {6, 3, 1, 0}, {6, 5, 3, 0}, {6, 3, 5, 0}}},
      {"３連単 2着ながし multi",
       kSanrentan,
       kNagashi2nd,
       0,
       true,
       Flags({1, 3}, {2}, {1, 3}),
       {{8, 1, 2, 3}, {8, 1, 3, 2}, {8, 2, 1, 3}, {8, 3, 2, 1}, {8, 3, 1, 2}, {8, 2, 3, 1}}},
      {"３連複 軸2頭",
       kSanrenpuku,
       kNagashi12,
       0,
       false,
       Flags({1}, {2}, {3, 4, 5}),
       {{7, 1, 2, 3}, {7, 1, 2, 4}, {7, 1, 2, 5}}},
      {"３連複 通常", kSanrenpuku, kTsujo, 0, false, Flags({2}, {5}, {9}), {{7, 2, 5, 9}}},
      {"馬連 ながし, a partner below the axis",
       kUmaren,
       kNagashi,
       0,
       false,
       Flags({5}, {3, 7}),
       {{4, 3, 5, 0}, {4, 5, 7, 0}}},
      {"枠連 ながし",
       kWakuren,
       kNagashi,
       0,
       false,
       Flags({7}, {1, 7, 11}),
       {{3, 1, 6, 0}, {3, 6, 6, 0}, {3, 6, 8, 0}}},
      {"枠連 ゾロ目", kWakuren, kTsujo, 0, false, Flags({11}, {11}), {{3, 8, 8, 0}}},
      {"枠連 box",
       kWakuren,
       kBox,
       0,
       false,
       Flags({1, 3, 5}, {1, 3, 5}),
       {{3, 1, 3, 0}, {3, 1, 5, 0}, {3, 3, 5, 0}}},
      {"馬単 conversion 2 yields nothing", kUmatan, kFormation, 2, false, Flags({1}, {2}), {}},
  };
  // The first field of each expected entry is the bet type's code. In 枠連 ながし, axis horse 7 sits in
  // frame 6, and partners 1, 7 and 11 sit in frames 1, 6 and 8, giving the ascending pairs 1-6,
  // 6-6 and 6-8. In 馬連 ながし, partner 3 below axis 5 still comes out as 3-5.
  for (const auto& c : cases) {
    const auto entries = Generate(field, c.flags, c.bet_type, c.method, c.conversion, c.multi);
    EXPECT_EQ(entries, c.expected) << c.name;
  }
}

TEST_F(CombinationGeneratorTest, ConversionsRespectScratchesAndRunnerCounts) {
  // Six runners with horse 4 scratched leaves 1, 2, 3, 5 and 6 running.
  const RunnerField field = FieldOf(6, {4});
  // 単勝 2 → 馬単: 2 over every other running runner.
  const auto exacta = Generate(field, Flags({2}), kTansho, kTsujo, 1);
  EXPECT_EQ(exacta, (std::vector<Entry>{{6, 2, 1, 0}, {6, 2, 3, 0}, {6, 2, 5, 0}, {6, 2, 6, 0}}));
  // 複勝 → ３連複: every set holding 2 once, ascending.
  const auto trio = Generate(field, Flags({2}), kFukusho, kTsujo, 1);
  EXPECT_EQ(trio.size(), 6u);  // C(4, 2)
  // Trio entries come out ascending, so the first set holding 2 is 1-2-3.
  EXPECT_EQ(trio.front(), (Entry{7, 1, 2, 3}));
  // 複勝 → ３連単: the six orders, each once: 3! × C(4, 2) = 36.
  EXPECT_EQ(Generate(field, Flags({2}), kFukusho, kTsujo, 2).size(), 36u);
  // 馬連 1-2 → 馬単 both ways; → ３連単 both ways over the 3 other runners.
  EXPECT_EQ(Generate(field, Flags({1}, {2}), kUmaren, kTsujo, 1),
            (std::vector<Entry>{{6, 1, 2, 0}, {6, 2, 1, 0}}));
  // 1-2 in either order, each with 3, 5 or 6 third, gives 2 × 3 = 6.
  EXPECT_EQ(Generate(field, Flags({1}, {2}), kUmaren, kTsujo, 2).size(), 6u);
  // ３連複 1-2-3 → ３連単: six orders.
  EXPECT_EQ(Generate(field, Flags({1}, {2}, {3}), kSanrenpuku, kTsujo, 1).size(), 6u);
  // 馬単 1>2 → ３連単 over the 3 other running runners.
  EXPECT_EQ(Generate(field, Flags({1}, {2}), kUmatan, kTsujo, 1).size(), 3u);
}

// Box and formation lists must be exactly the valid combinations of the ticked columns, each once.
TEST_F(CombinationGeneratorTest, RandomFormationsAndBoxesMatchTheTickedColumns) {
  std::mt19937 random(5150);
  for (int round = 0; round < 400; ++round) {
    // Fields range from 2 to 24 registered runners, with roughly one in seven scratched.
    const int registered = 2 + static_cast<int>(random() % 23);
    List scratched;
    for (int h = 1; h <= registered; ++h) {
      if (random() % 7 == 0)
        scratched.push_back(h);
    }
    const RunnerField field = FieldOf(registered, scratched);
    List cols[3];
    for (auto& col : cols) {
      for (int h = 1; h <= registered; ++h) {
        if (random() % 3 == 0)
          col.push_back(h);
      }
    }
    for (int bet_type : {kUmaren, kWide, kUmatan, kSanrenpuku, kSanrentan}) {
      for (int method : {kFormation, kBox}) {
        // Among the looped types, only 馬連 and 馬単's neighbours 3連複 and 3連単 have codes at or above
        // kSanrenpuku, so this marks the three-horse bets.
        const bool triple = bet_type >= kSanrenpuku;
        // A box ticks the same list in every column; a formation uses columns 1 and 2, and a pair
        // type leaves the third column empty.
        const List& b = method == kBox ? cols[0] : cols[1];
        const List& c = method == kBox ? cols[0] : (triple ? cols[2] : List{});
        const auto entries = Generate(field, Flags(cols[0], b, c), bet_type, method);
        std::set<Entry> expected;
        for (int i : cols[0]) {
          for (int j : b) {
            // Pair types take one pass with third 0, which matches how pair entries are stored.
            for (int k : triple ? c : List{0}) {
              Entry e{bet_type, i, j, k};
              if (bet_type == kUmaren || bet_type == kWide)
                std::tie(e.first, e.second) = OrderPair(i, j);
              if (bet_type == kSanrenpuku) {
                // Repeated horses are dropped before sorting, so 1-1-2 cannot collapse into a
                // false trio.
                if (i == j || j == k || i == k)
                  continue;
                const Triple t = SortTriple(i, j, k);
                e = {bet_type, t.first, t.second, t.third};
              }
              // The race's own validity check decides which raw combinations belong, so this
              // compares enumeration alone and never restates the rules.
              if (memory.race().IsValidCombination(e.bet_type, e.first, e.second, e.third))
                expected.insert(e);
            }
          }
        }
        const std::set<Entry> got(entries.begin(), entries.end());
        // A set no smaller than the list proves the generator wrote no entry twice.
        ASSERT_EQ(got.size(), entries.size()) << "duplicates, type " << bet_type << " round " << round;
        ASSERT_EQ(got, expected) << "type " << bet_type << " method " << method << " round " << round;
        if (method == kBox) {
          // Boxes must come out in Entry order, not just as the right set.
          ASSERT_TRUE(std::is_sorted(entries.begin(), entries.end())) << bet_type;
        }
      }
    }
  }
}

// The counts of every method over random fields of running runners.
TEST_F(CombinationGeneratorTest, ResultingCountsHoldForRandomSelections) {
  std::mt19937 random(77);
  for (int round = 0; round < 300; ++round) {
    // Fields of 8 to 18 registered runners, with roughly one in eight scratched.
    const int registered = 8 + static_cast<int>(random() % 11);
    List scratched;
    List running;
    for (int h = 1; h <= registered; ++h) {
      if (random() % 8 == 0)
        scratched.push_back(h);
      else
        running.push_back(h);
    }
    std::shuffle(running.begin(), running.end(), random);
    const int r = static_cast<int>(running.size());
    const RunnerField field = FieldOf(registered, scratched);
    // n runs from 2 up to min(7, r - 1), and the box is the first n shuffled running runners.
    const int n = 2 + static_cast<int>(random() % std::min(6, r - 2));
    List box(running.begin(), running.begin() + n);
    // The axes are the first two shuffled runners and the partners are the m runners after them,
    // so no axis is ever a partner.
    const int axis = running[0];
    const int axis2 = running[1];
    const int m = 1 + static_cast<int>(random() % (r - 2));
    List partners(running.begin() + 2, running.begin() + 2 + m);
    const auto count = [&](int type, int method, PositionFlags flags, bool multi = false, int conv = 0) {
      return static_cast<int>(Generate(field, flags, type, method, conv, multi).size());
    };
    const PositionFlags box_flags = Flags(box, box, box);
    EXPECT_EQ(count(kTansho, kTsujo, Flags(box)), n);
    EXPECT_EQ(count(kFukusho, kTsujo, Flags(box)), n);
    EXPECT_EQ(count(kUmaren, kBox, box_flags), n * (n - 1) / 2);
    EXPECT_EQ(count(kWide, kBox, box_flags), n * (n - 1) / 2);
    EXPECT_EQ(count(kUmatan, kBox, box_flags), n * (n - 1));
    EXPECT_EQ(count(kSanrenpuku, kBox, box_flags), n * (n - 1) * (n - 2) / 6);
    EXPECT_EQ(count(kSanrentan, kBox, box_flags), n * (n - 1) * (n - 2));
    EXPECT_EQ(count(kUmaren, kNagashi, Flags({axis}, partners)), m);
    // multi lets the axis take either place, doubling the m pairs.
    EXPECT_EQ(count(kUmatan, kNagashi, Flags({axis}, partners), true), 2 * m);
    EXPECT_EQ(count(kUmatan, kNagashi2nd, Flags(partners, {axis}), true), 2 * m);
    EXPECT_EQ(count(kSanrenpuku, kNagashi, Flags({axis}, partners, partners)), m * (m - 1) / 2);
    EXPECT_EQ(count(kSanrenpuku, kNagashi12, Flags({axis}, {axis2}, partners)), m);
    EXPECT_EQ(count(kSanrentan, kNagashi, Flags({axis}, partners, partners)), m * (m - 1));
    // With multi, the 3連単 axis may take any of the three places, so each ordered partner pair
    // appears three times.
    EXPECT_EQ(count(kSanrentan, kNagashi, Flags({axis}, partners, partners), true), 3 * m * (m - 1));
    EXPECT_EQ(count(kSanrentan, kNagashi2nd, Flags(partners, {axis}, partners), true), 3 * m * (m - 1));
    EXPECT_EQ(count(kSanrentan, kNagashi3rd, Flags(partners, partners, {axis}), true), 3 * m * (m - 1));
    // Axis, second axis and one partner in all 3! orders gives 6 per partner.
    EXPECT_EQ(count(kSanrentan, kNagashi12, Flags({axis}, {axis2}, partners), true), 6 * m);
    EXPECT_EQ(count(kSanrentan, kNagashi13, Flags({axis}, partners, {axis2})), m);
    EXPECT_EQ(count(kSanrentan, kNagashi23, Flags(partners, {axis}, {axis2}), true), 6 * m);
    // Conversion 1 pairs each box horse with every other running runner; conversion 2 extends to
    // ordered triples, capped at the list size. For example, n = 7 and r = 16 gives 7 × 15 × 14 =
    // 1470.
    EXPECT_EQ(count(kTansho, kTsujo, Flags(box), false, 1), n * (r - 1));
    EXPECT_EQ(count(kTansho, kTsujo, Flags(box), false, 2), std::min(n * (r - 1) * (r - 2), 4896));
    // 通常 yields a single entry even though the third column here ticks several partners.
    EXPECT_EQ(count(kSanrentan, kTsujo, Flags({axis}, {axis2}, partners)), 1);
    EXPECT_EQ(count(kUmatan, kTsujo, Flags({axis}, {axis2})), 1);
  }
}

TEST_F(CombinationGeneratorTest, ASelectionBeyondTheListStopsFullAndSaysSo) {
  List all;
  for (int h = 1; h <= 24; ++h)
    all.push_back(h);
  const RunnerField field = FieldOf(24);
  memory.Reset(field);
  // A 3連単 box of 24 needs 24 × 23 × 22 = 12144 entries, far above the capacity.
  const GenerationResult result = memory.Generate(Flags(all, all, all), kSanrentan, kBox);
  EXPECT_TRUE(result.overflow);
  EXPECT_EQ(result.count, kCombinationCapacity);
  EXPECT_EQ(memory.Entries().size(), size_t{kCombinationCapacity});
  EXPECT_EQ(memory.Entries().back(), (Entry{8, 10, 17, 13}));  // the 4896th in loop order

  // Exactly full is no overflow: a box of 18 fills the list.
  const RunnerField eighteen = FieldOf(18);
  memory.Reset(eighteen);
  const List first18(all.begin(), all.begin() + 18);
  // 18 × 17 × 16 = 4896 fits exactly, so the count reaches the capacity with no overflow.
  const GenerationResult box18 = memory.Generate(Flags(first18, first18, first18), kSanrentan, kBox);
  EXPECT_FALSE(box18.overflow);
  EXPECT_EQ(box18.count, kCombinationCapacity);
}

TEST_F(CombinationGeneratorTest, CapacitiesFollowTheResultingBetType) {
  const struct {
    int bet_type, conversion, capacity;
  } cases[] = {{kTansho, 0, 24},      {kTansho, 1, 306},      {kTansho, 2, 4896},   {kFukusho, 0, 24},
               {kFukusho, 1, 816},    {kWakuren, 0, 36},      {kUmaren, 0, 153},    {kUmaren, 1, 306},
               {kWide, 1, 816},       {kWide, 2, 4896},       {kUmatan, 0, 306},    {kUmatan, 1, 4896},
               {kSanrenpuku, 0, 816}, {kSanrenpuku, 1, 4896}, {kSanrentan, 0, 4896}};
  // Capacities depend on the resulting type: 153 = 18 × 17 / 2, 306 = 18 × 17, 816 = 18 × 17 × 16
  // / 6, 4896 = 18 × 17 × 16, and 36 = 8 × 9 / 2 frame pairs.
  for (const auto& c : cases)
    EXPECT_EQ(CombinationListCapacity(c.bet_type, c.conversion), c.capacity)
        << c.bet_type << "/" << c.conversion;
}

}  // namespace
}  // namespace turfline
