/*
 * Tests TCombinationSet, whose Build expands a bet type, a method character, a multi flag and up
 * to three 18-character selection masks into combinations. Count and Has then query the result.
 * One set is rebuilt many times, so each Build must replace what the previous call held.
 */
#include <gtest/gtest.h>

#include "history/CombinationSet.h"

namespace turfline {
namespace {

// Number n marks index n - 1, so the numbers run from 1 to 18.
std::string Mask(std::initializer_list<int> numbers) {
  std::string mask(18, '0');
  for (int n : numbers)
    mask[n - 1] = '1';
  return mask;
}

// Gives the 54 characters of three masks; an omitted group stays all zeros.
std::string Masks(std::initializer_list<int> a, std::initializer_list<int> b = {},
                  std::initializer_list<int> c = {}) {
  return Mask(a) + Mask(b) + Mask(c);
}

// Worked counts from the table: bet type 3 with method '1' multiplies the group sizes, 2 × 1 × 2 =
// 6. A BOX of four gives 6 unordered pairs for type 4 and 4 × 3 × 2 = 24 ordered triples for type
// 8. For type 6 with method '1', the pairs from {1,2} × {2,3} without repeats are 3, and multi
// doubles that to 6. For type 8 with method '3', multi triples 6 to 18. An unknown bet type or
// empty masks give 0.
TEST(CombinationSetTest, EveryRuleCountsItsCombinations) {
  const struct {
    int bet_type;
    char method;
    std::string masks;
    bool multi;
    int count;
  } cases[] = {
      {1, '0', Masks({7}), false, 1},
      {2, '3', Masks({4, 9}), false, 1},  // win and place take the lowest number, whatever the method
      {3, '0', Masks({2}, {2}), false, 1},
      {3, '1', Masks({1, 2}, {3}, {4, 5}), false, 6},
      {3, '2', Masks({1, 3, 9}), false, 1},  // frames only count up to 8
      {3, '3', Masks({2}, {}, {2, 5, 7}), false, 3},
      {4, '0', Masks({3}, {3}), false, 0},  // b must differ from a
      {4, '1', Masks({1, 2}, {2, 3}), false, 3},
      {4, '2', Masks({1, 2, 3, 4}), false, 6},  // 馬連 BOX of four
      {5, '3', Masks({1}, {}, {1, 2, 3}), false, 2},
      {6, '0', Masks({1}, {2}), true, 2},
      {6, '1', Masks({1, 2}, {2, 3}), false, 3},
      {6, '1', Masks({1, 2}, {2, 3}), true, 6},
      {6, '2', Masks({1, 2, 3}), false, 6},
      {6, '3', Masks({5}, {}, {1, 2}), false, 2},
      {6, '4', Masks({5}, {}, {1, 2}), true, 4},
      {6, '9', Masks({5}, {}, {1, 2}), false, 4},
      {6, '5', Masks({5}, {}, {1, 2}), false, 0},
      {7, '0', Masks({1}, {2}, {3}), false, 1},
      {7, '1', Masks({1, 2}, {2, 3}, {3, 4}), false, 4},
      {7, '2', Masks({1, 2, 3, 4, 5}), false, 10},
      {7, '3', Masks({5}, {}, {1, 2, 3}), false, 3},
      {7, '6', Masks({5}, {1}, {1, 2, 3}), false, 2},
      {7, '9', Masks({5}, {}, {1, 2, 3}), false, 0},
      {8, '0', Masks({1}, {2}, {3}), true, 6},
      {8, '2', Masks({1, 2, 3, 4}), false, 24},       // ３連単 BOX of four
      {8, '3', Masks({5}, {}, {1, 2, 3}), false, 6},  // 1着流し 5 with 1, 2, 3
      {8, '3', Masks({5}, {}, {1, 2, 3}), true, 18},
      {8, '4', Masks({5}, {}, {1, 2, 3}), false, 6},
      {8, '5', Masks({5}, {}, {1, 2}), false, 2},
      {8, '6', Masks({5}, {1}, {2, 3}), false, 2},
      {8, '7', Masks({5}, {1}, {2, 3}), true, 12},
      {8, '8', Masks({5}, {1}, {2, 3}), false, 2},
      {8, '9', Masks({5}, {}, {1, 2, 3}), false, 18},
      {8, 'A', Masks({5}, {1}, {2, 3}), false, 12},
      {8, 'B', Masks({5}, {1}, {2, 3}), false, 0},
      {9, '0', Masks({1}, {2}, {3}), false, 0},
      {8, '1', "", false, 0},
  };
  // The set is reused across cases, so a stale count would show up as a wrong total here.
  TCombinationSet set;
  for (const auto& c : cases) {
    set.Build(c.bet_type, c.method, c.masks, c.multi);
    EXPECT_EQ(set.Count(), c.count) << "bet type " << c.bet_type << " method " << c.method << " multi "
                                    << c.multi;
  }
}

TEST(CombinationSetTest, OrderIsKeptWhereItMatters) {
  TCombinationSet set;
  set.Build(6, '4', Masks({5}, {}, {1}), false);  // 馬単 2着流し: the partner first
  EXPECT_TRUE(set.Has(1, 5, 0));
  // Has compares positions in order, so the reversed pair is absent.
  EXPECT_FALSE(set.Has(5, 1, 0));
  set.Build(4, '1', Masks({5}, {1}), false);  // 馬連 pairs are kept ascending
  EXPECT_TRUE(set.Has(1, 5, 0));
  set.Build(8, '8', Masks({5}, {1}, {2}), false);  // 2-3着流し: (z, a, b)
  EXPECT_TRUE(set.Has(2, 5, 1));
  // Method '8' builds only the single triple here.
  EXPECT_EQ(set.Count(), 1);
  set.Build(1, '0', Masks({7}), false);
  // Unused positions are passed as 0.
  EXPECT_TRUE(set.Has(7, 0, 0));
}

}  // namespace
}  // namespace turfline
