#include "race/SnapshotOdds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/FileSystem.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using testing::TempDir;

constexpr char kRace[] = "202403090601";

// Every combination of every bet type gets odds of its own (its position and its step), so a cell read
// from the wrong place shows.
OddsSnapshot Numbered(int registered, int step) {
  OddsSnapshot s;
  s.race_key = kRace;
  s.time = "09:0" + std::to_string(step);
  s.category = '1';
  s.registered = registered;
  for (int type = kTansho; type <= kSanrentan; ++type) {
    int i = 0;
    ForEachOddsCombination(type, registered, [&](int, int, int) {
      const int32_t odds = 10 + 100 * type + i++ + 100000 * step;
      s.cells[static_cast<size_t>(type)].push_back(odds);
      if (type == kFukusho || type == kWide) {
        s.cells[static_cast<size_t>(type)].push_back(odds - 5);  // lowest
        s.cells[static_cast<size_t>(type)].push_back(odds + 5);  // highest
      }
    });
  }
  return s;
}

TEST(SnapshotOddsTest, PositionsFollowTheSnapshotOrderOfEveryBetTypeAndFieldSize) {
  for (int registered : {1, 2, 3, 5, 9, 16, 18, 24}) {
    for (int type = kTansho; type <= kSanrentan; ++type) {
      int expected = 0;
      ForEachOddsCombination(type, registered, [&](int a, int b, int c) {
        EXPECT_EQ(OddsCombinationPosition(type, registered, a, b, c), expected)
            << "type " << type << " of " << registered << ": " << a << "-" << b << "-" << c;
        ++expected;
      });
    }
  }
}

TEST(SnapshotOddsTest, UnorderedTypesTakeAnyOrderAndImpossibleCombinationsHaveNoPosition) {
  const struct {
    int type, a, b, c;
    int expected;  // in a field of 6
  } cases[] = {
      {kUmaren, 3, 1, 0, OddsCombinationPosition(kUmaren, 6, 1, 3, 0)},
      {kWide, 6, 5, 0, OddsCombinationPosition(kWide, 6, 5, 6, 0)},
      {kWakuren, 8, 2, 0, OddsCombinationPosition(kWakuren, 6, 2, 8, 0)},
      {kSanrenpuku, 5, 1, 3, OddsCombinationPosition(kSanrenpuku, 6, 1, 3, 5)},
      {kTansho, 7, 0, 0, -1},      // not in the field
      {kTansho, 0, 0, 0, -1},      // no number
      {kUmaren, 2, 2, 0, -1},      // one runner twice
      {kUmatan, 4, 4, 0, -1},      // likewise ordered
      {kSanrentan, 1, 2, 1, -1},   // likewise of three
      {kSanrenpuku, 1, 1, 2, -1},  // likewise unordered
      {kSanrentan, 1, 2, 7, -1},   // third not in the field
      {kWakuren, 0, 3, 0, -1},     // no frame 0
      {kWakuren, 3, 9, 0, -1},     // nor 9
      {9, 1, 2, 3, -1},            // no such bet type
  };
  for (const auto& c : cases)
    EXPECT_EQ(OddsCombinationPosition(c.type, 6, c.a, c.b, c.c), c.expected)
        << c.type << ":" << c.a << "-" << c.b << "-" << c.c;
  EXPECT_GE(OddsCombinationPosition(kSanrenpuku, 6, 1, 3, 5), 0);
}

TEST(SnapshotOddsTest, OddsOfACombinationAreItsOwnCellAndTheAppliedOddsOfRanges) {
  const OddsSnapshot s = Numbered(7, 0);
  const struct {
    int type, a, b, c;
    int32_t expected;
  } cases[] = {
      {kTansho, 1, 0, 0, 110},
      {kTansho, 7, 0, 0, 116},
      {kFukusho, 3, 0, 0, 212},  // the applied odds, not the range beside it
      {kWakuren, 1, 1, 0, 310},
      {kWakuren, 2, 1, 0, 311},
      {kWakuren, 8, 8, 0, 345},  // the last of 36 frame pairs
      {kUmaren, 2, 1, 0, 410},
      {kWide, 6, 7, 0, 530},  // the last of 21 pairs
      {kUmatan, 2, 1, 0, 616},
      {kSanrenpuku, 7, 6, 5, 744},  // the last of 35
      {kSanrentan, 1, 2, 3, 810},
      {kSanrentan, 7, 6, 5, 1019},  // the last of 210
      {kSanrentan, 1, 2, 8, 0},     // not in the field
      {0, 1, 0, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SnapshotOdds(s, c.type, c.a, c.b, c.c), c.expected) << c.type << ":" << c.a << c.b << c.c;

  // A snapshot cut short (a table of another size) answers none rather than a neighbour's cell.
  OddsSnapshot short_table = s;
  short_table.cells[kSanrentan].resize(10);
  EXPECT_EQ(SnapshotOdds(short_table, kSanrentan, 7, 6, 5), 0);
  EXPECT_EQ(SnapshotOdds(short_table, kSanrentan, 1, 2, 3), 810);
}

TEST(SnapshotOddsTest, FirstSnapshotIsTheEarliestOfTheRaceAmongOthers) {
  TempDir dir;
  TOddsHistory history(DefaultFileSystem(), dir.Path("Data"));
  OddsSnapshot first;
  EXPECT_FALSE(ReadFirstSnapshot(history, kRace, first));  // no file yet

  OddsSnapshot other = Numbered(5, 9);
  other.race_key = "202403090602";
  ASSERT_FALSE(history.Append(other));
  for (int step = 1; step <= 3; ++step)
    ASSERT_FALSE(history.Append(Numbered(7, step)));
  ASSERT_TRUE(ReadFirstSnapshot(history, kRace, first));
  EXPECT_EQ(first.time, "09:01");
  EXPECT_EQ(SnapshotOdds(first, kUmatan, 2, 1, 0), 100000 + 616);
  EXPECT_FALSE(ReadFirstSnapshot(history, "202403090603", first));

  // A day file that cannot be read gives no snapshot, not a made-up one.
  TempDir other_dir;
  TOddsHistory unreadable(DefaultFileSystem(), other_dir.Path("Data"));
  ASSERT_FALSE(DefaultFileSystem().CreateDirectories(unreadable.DayPath(kRace)));
  EXPECT_FALSE(ReadFirstSnapshot(unreadable, kRace, first));
}

}  // namespace
}  // namespace turfline
