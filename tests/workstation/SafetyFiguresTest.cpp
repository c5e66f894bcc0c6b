// The day's figures of the safety checks from a TohyoLog fixture: a history day file with judged losses,
// a vote log not yet filed and a block in flight, read without changing a file.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "foundation/Text.h"
#include "foundation/UserDialogs.h"
#include "support/TempDir.h"
#include "voting/VoteJournal.h"
#include "voting/VoteResult.h"
#include "workstation/SafetyFigures.h"

namespace turfline::testing {
namespace {

// A central 単勝 line on horse `horse` of course 05; units of 100 yen; judged with payout when judged.
std::string Line(const char* race_date, int race, int horse, int units, const char* time, bool judged = false,
                 int64_t payout = 0) {
  std::string mask(54, '0');
  mask[static_cast<size_t>(horse - 1)] = '1';
  std::string line = std::string("XIPATLOG001,20261216,0000,") + time + ",00," + race_date + ",05," +
                     ZeroPadded(race, 2) + ",1,0," + mask + ",0," + ZeroPadded(units, 5) + ",AB1*****,2";
  if (judged)
    line += ",1," + std::to_string(units * 100) + ",1," + (payout > 0 ? "1" : "0") + "," +
            std::to_string(payout) + ",0,0,0,0";
  return line + "\r\n";
}

class SafetyFiguresTest : public ::testing::Test {
 protected:
  SafetyFiguresTest()
      : clock_(DateTime{2026, 12, 16, 12, 0, 0}),
        log_(dir_.Path("Log"), true, DefaultFileSystem(), clock_, dialogs_),
        config_(dir_.path(), TConfig::Services{DefaultFileSystem(), clock_, dialogs_}) {
    config_.LoadSettings();
  }
  SafetyContext ContextFor(int race) {
    VotePlan plan;
    plan.race_date = "20261216";
    plan.course = "05";
    plan.race_number = race;
    return TSafetyFigures({dir_.path(), DefaultFileSystem(), log_, clock_, config_}).ContextFor(plan);
  }

  TempDir dir_;
  FixedClock clock_;
  RecordingUserDialogs dialogs_;
  TErrorLog log_;
  TConfig config_;
};

TEST_F(SafetyFiguresTest, TheDayIsFiledLoggedAndInFlightAndItsJudgedResultStopsVotes) {
  // Filed: race 1 lost 3,000 yen, race 2 paid 1,500 on 1,000; race 3 is not judged yet.
  const std::string day = Line("20261216", 1, 3, 30, "09:10", true) +
                          Line("20261216", 2, 4, 10, "09:20", true, 1500) +
                          Line("20261216", 3, 5, 20, "09:30");
  WriteFileBytes(dir_.Path("TohyoLog/2026/12/skjra20261216.txt"), day);
  // Not yet filed: 500 yen on race 3 at 11:55; a line of yesterday's vote counts for nothing.
  WriteFileBytes(dir_.Path("TohyoLog/ipat261216115500.log"),
                 Line("20261216", 3, 6, 5, "11:55") +
                     std::string("XIPATLOG001,20261215,0000,11:00,00,20261216,05,04,1,0,") +
                     std::string(54, '1') + ",0,00100,AB1*****,2\r\n");
  // In flight: a journal of 700 yen on race 3.
  PendingBlock block;
  block.log_name = "ipat261216120000.log";
  block.lines = {Line("20261216", 3, 7, 7, "12:00").substr(0, Line("20261216", 3, 7, 7, "12:00").size() - 2)};
  ASSERT_FALSE(WritePendingBlock(DefaultFileSystem(), dir_.Path("TohyoLog/pending/a.jnl"), block));

  const auto before = ReadFileBytes(dir_.Path("TohyoLog/ipat261216115500.log"));
  const SafetyContext context = ContextFor(3);
  EXPECT_EQ(context.spent_today, 3000 + 1000 + 2000 + 500 + 700);
  EXPECT_EQ(context.spent_on_race, 2000 + 500 + 700);
  ASSERT_TRUE(context.judged_result_today);
  EXPECT_EQ(*context.judged_result_today, -3000 + 500);
  EXPECT_EQ(context.voted_today.size(), 5u);
  EXPECT_EQ(ReadFileBytes(dir_.Path("TohyoLog/ipat261216115500.log")), before);  // nothing was filed

  // The stop-loss at its boundary: a loss of 2,500 stops votes below −2,499, not at −2,500.
  const struct {
    int64_t stop_loss;
    bool refused;
  } cases[] = {{2499, true}, {2500, false}, {2501, false}};
  for (const auto& c : cases) {
    SafetyContext judged = context;
    judged.settings = {false, 0, 0, c.stop_loss, 0, false};
    VotePlan plan;
    plan.race_date = "20261216";
    plan.course = "05";
    plan.race_number = 4;
    const TVoteVerdict verdict = CheckVotePlan(plan, judged);
    EXPECT_EQ(!verdict.MaySend(), c.refused) << c.stop_loss;
  }
}

}  // namespace
}  // namespace turfline::testing
