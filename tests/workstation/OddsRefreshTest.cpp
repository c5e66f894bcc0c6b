#include "workstation/OddsRefresh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/EmptyProgramFolder.h"

namespace turfline::testing {
namespace {

// Meeting lines: date, course, race number, start "hhmm", runners. Voting closes a minute before the
// start at a central course, two minutes before at a local one.
const std::vector<std::string> kLines = {
    "20240309060110011612",  // central, closes 10:00
    "20240309060210301612",  // central, closes 10:29
    "20240309060310311612",  // central, closes 10:30
    "20240309060410321612",  // central, closes 10:31
    "20240309440110021012",  // local, closes 10:00
    "20240309440210331012",  // local, closes 10:31
    "20240310060110101612",  // the next day, closes 10:09
    "2024030906xx10101612",  // not a race key
    "202403090605",          // no start time
};

TEST(OddsRefreshTest, ARoundPicksTheRacesWhoseVotingClosesWithinTheWindow) {
  const struct {
    DateTime now;
    int within;
    std::vector<std::string> keys;
  } cases[] = {
      // At 10:00:00 the two races closing then are closed; 30 minutes reach 10:30 exactly.
      {{2024, 3, 9, 10, 0, 0}, 30, {"202403090602", "202403090603"}},
      {{2024, 3, 9, 9, 59, 59}, 30, {"202403090601", "202403090602", "202403094401"}},
      {{2024, 3, 9, 10, 0, 0}, 31, {"202403090602", "202403090603", "202403090604", "202403094402"}},
      {{2024, 3, 9, 10, 28, 0}, 1, {"202403090602"}},
      {{2024, 3, 9, 10, 28, 0}, 0, {}},
      {{2024, 3, 9, 10, 40, 0}, 600, {}},
      {{2024, 3, 10, 9, 0, 0}, 70, {"202403100601"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RacesNearDeadline(kLines, c.now, c.within), c.keys)
        << c.now.hour << ":" << c.now.minute << ":" << c.now.second << " within " << c.within;
  }
}

class OddsRefreshRoundTest : public ::testing::Test {
 protected:
  OddsSnapshotServices Services() { return {folder_.reader, folder_.dialogs, DefaultFileSystem()}; }

  EmptyProgramFolder folder_{DateTime{2024, 3, 9, 10, 0, 0}};
};

TEST_F(OddsRefreshRoundTest, WhileAnotherJobRunsTheRoundIsSkippedNotQueued) {
  ASSERT_EQ(folder_.reader.OpenAll(), 0);
  TJobRunner jobs;
  int asked = 0;
  const auto link_of = [&](bool) -> TLinkStack* {
    ++asked;
    return nullptr;
  };
  ASSERT_TRUE(jobs.Begin("import"));
  const OddsRefreshRound busy =
      RunOddsRefreshRound(jobs, Services(), link_of, kLines, {2024, 3, 9, 10, 0, 0}, 30);
  EXPECT_TRUE(busy.skipped);
  EXPECT_TRUE(busy.races.empty());
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(jobs.job(), "import");
  jobs.End();

  // Free again: the round runs as a job of its own and tries each race near its deadline once; races
  // the database does not hold fail without a fetch.
  std::vector<std::string> seen_jobs;
  jobs.Subscribe([&](bool busy_now) {
    if (busy_now)
      seen_jobs.push_back(jobs.job());
  });
  const OddsRefreshRound round =
      RunOddsRefreshRound(jobs, Services(), link_of, kLines, {2024, 3, 9, 10, 0, 0}, 30);
  EXPECT_FALSE(round.skipped);
  ASSERT_EQ(round.races.size(), 2u);
  EXPECT_EQ(round.races[0].race_key, "202403090602");
  EXPECT_EQ(round.races[1].race_key, "202403090603");
  for (const RefreshedRace& race : round.races)
    EXPECT_NE(race.result, 0);
  EXPECT_EQ(seen_jobs, std::vector<std::string>{"オッズ自動更新"});
  EXPECT_FALSE(jobs.busy());
}

}  // namespace
}  // namespace turfline::testing
