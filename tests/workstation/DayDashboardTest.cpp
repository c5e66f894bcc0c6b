// The day dashboard over a generated day (DayDashboardFixture.h).
#include "workstation/DayDashboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workstation/DayDashboardFixture.h"

namespace turfline::testing {
namespace {

class DayDashboardTest : public DayDashboardFixture {
 protected:
  DayDashboard Build(const DateTime& now) {
    return BuildDayDashboard({dir_.path(), *reader_, dialogs_, DefaultFileSystem(), config_}, {2024, 3, 16},
                             now);
  }
};

std::vector<std::string> KeysOf(const DayDashboard& board) {
  std::vector<std::string> keys;
  for (const DashboardRace& race : board.races)
    keys.push_back(race.race_key);
  return keys;
}

TEST_F(DayDashboardTest, EveryRaceOfTheDayInPostTimeOrderWithTheNextToClose) {
  StoreDay();
  const std::vector<std::string> order = {"202403160601", "202403164403", "202403160602", "202403160501"};
  const struct {
    DateTime now;
    int next;  // index of the next race to close
    std::vector<std::string> countdowns;
  } cases[] = {
      // Central voting closes a minute before the start, local two minutes.
      {{2024, 3, 16, 9, 0, 0}, 0, {"締切59分前", "締切98分前", "締切119分前", "締切179分前"}},
      {{2024, 3, 16, 9, 58, 20}, 0, {"締切40秒前", "締切39分前", "締切60分前", "締切120分前"}},
      {{2024, 3, 16, 10, 0, 0}, 1, {"投票締切", "締切38分前", "締切59分前", "締切119分前"}},
      {{2024, 3, 16, 10, 50, 0}, 2, {"投票締切", "投票締切", "締切9分前", "締切69分前"}},
      {{2024, 3, 16, 12, 0, 0}, -1, {"投票締切", "投票締切", "投票締切", "投票締切"}},
      // The day before: no countdown yet, the first race is the next to close.
      {{2024, 3, 15, 20, 0, 0}, 0, {"", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.now.day << " " << c.now.hour << ":" << c.now.minute);
    const DayDashboard board = Build(c.now);
    EXPECT_EQ(KeysOf(board), order);
    EXPECT_EQ(board.next_to_close, c.next);
    std::vector<std::string> countdowns;
    for (const DashboardRace& race : board.races)
      countdowns.push_back(race.countdown);
    EXPECT_EQ(countdowns, c.countdowns);
  }
  const DayDashboard board = Build({2024, 3, 16, 10, 50, 0});
  ASSERT_EQ(board.races.size(), 4u);
  EXPECT_EQ(board.races[1].course_name, "大井");
  EXPECT_EQ(board.races[1].post_time, "1040");
  EXPECT_EQ(board.races[2].seconds_to_deadline, 9 * 60);
}

TEST_F(DayDashboardTest, StatusOfEachRaceFromWhatIsStored) {
  StoreDay();
  StoreFlash();
  StoreTickets();
  const std::string log_before = ReadFileBytes(dir_.Path("TohyoLog/ipat240316093000.log"));
  const std::string day_before = ReadFileBytes(dir_.Path("TohyoLog/2024/03/skjra20240316.txt"));

  const DayDashboard board = Build({2024, 3, 16, 10, 50, 0});
  ASSERT_EQ(board.races.size(), 4u);
  const DashboardRace* run = board.Find("202403160601");
  const DashboardRace* open = board.Find("202403160602");
  const DashboardRace* later = board.Find("202403160501");
  ASSERT_TRUE(run && open && later);

  const struct {
    const DashboardRace* race;
    bool card_in;
    std::string odds_time;
    int tickets;
    int64_t voted_yen;
    bool results_in;
    std::optional<int64_t> profit;
  } cases[] = {
      // Horse 3 paid 2,500 on 1,000; horse 5 lost 500.
      {run, true, "", 2, 1500, true, 1000},
      // Three 馬連 combinations at 200, 300 and 100 on the win: nothing judged before the results.
      {open, true, "10:45", 3, 600 + 300 + 100, false, std::nullopt},
      // A ticket on the next day's race of the same number is not this race's.
      {later, true, "", 0, 0, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.race->race_key);
    EXPECT_EQ(c.race->card_in, c.card_in);
    EXPECT_EQ(c.race->runners, 10);
    EXPECT_EQ(c.race->odds_time, c.odds_time);
    EXPECT_FALSE(c.race->final_odds);
    EXPECT_EQ(c.race->tickets, c.tickets);
    EXPECT_EQ(c.race->voted_yen, c.voted_yen);
    EXPECT_EQ(c.race->results_in, c.results_in);
    EXPECT_EQ(c.race->profit, c.profit);
  }
  EXPECT_FALSE(run->ev_rows.has_value());  // no odds, no valuation
  // The judging happened in memory: the ticket files are as they were.
  EXPECT_EQ(ReadFileBytes(dir_.Path("TohyoLog/ipat240316093000.log")), log_before);
  EXPECT_EQ(ReadFileBytes(dir_.Path("TohyoLog/2024/03/skjra20240316.txt")), day_before);
}

TEST_F(DayDashboardTest, ScratchAndJockeyChangeNameTheTicketsTheyTouch) {
  StoreDay();
  StoreTickets();
  const DayDashboard earlier = Build({2024, 3, 16, 10, 50, 0});
  const DashboardRace* before = earlier.Find("202403160602");
  ASSERT_NE(before, nullptr);
  EXPECT_TRUE(before->changes.empty());
  EXPECT_FALSE(before->flagged());

  StoreFlash();
  const DayDashboard board = Build({2024, 3, 16, 10, 50, 0});
  const DashboardRace* open = board.Find("202403160602");
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(open->flagged());
  ASSERT_EQ(open->changes.size(), 2u);
  const RunnerChange& jockey = open->changes[0];
  EXPECT_EQ(jockey.kind, RunnerChange::Kind::kJockey);
  EXPECT_EQ(jockey.horse, 2);
  EXPECT_EQ(jockey.jockey, "川田将");
  EXPECT_EQ(jockey.tickets, std::vector<std::string>{"単勝  2"});
  const RunnerChange& scratch = open->changes[1];
  EXPECT_EQ(scratch.kind, RunnerChange::Kind::kScratch);
  EXPECT_EQ(scratch.horse, 4);
  EXPECT_EQ(scratch.tickets, std::vector<std::string>{"馬連 BOX 1,4,6"});
  // The race that was run has no change; its tickets are not flagged.
  EXPECT_FALSE(board.Find("202403160601")->flagged());

  // The card's race, loaded with its flash data, gets the same flags and their text.
  Load(Spec(6, 2, "1100", '2'));
  ASSERT_EQ(race_->ApplyRunnerFlash(), 0);
  const std::vector<RunnerChange> flags = TicketFlagsOf(*race_, DefaultFileSystem(), dir_.path());
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_EQ(flags[0].tickets, jockey.tickets);
  EXPECT_EQ(flags[1].tickets, scratch.tickets);
  EXPECT_EQ(TicketFlagText(flags), "騎手変更 2 (川田将): 単勝  2\n取消 4: 馬連 BOX 1,4,6");
  // Only changes that touch a ticket are flags: without the 馬連 box the scratch is none.
  WriteFileBytes(dir_.Path("TohyoLog/ipat240316093000.log"), TicketLine(6, 2, 1, '0', {2}, 3));
  const std::vector<RunnerChange> fewer = TicketFlagsOf(*race_, DefaultFileSystem(), dir_.path());
  ASSERT_EQ(fewer.size(), 1u);
  EXPECT_EQ(fewer[0].kind, RunnerChange::Kind::kJockey);
}

TEST_F(DayDashboardTest, ValueRowsCountTheRunningRunnersAtTheThreshold) {
  StoreDay();
  StoreFlash();
  // Horse 4 is scratched: the win pool of 1, 2 and 6 at 3.0, 4.0 and 6.0 sums to 3/4, so every one of
  // them is worth 4/3 per yen.
  const struct {
    int threshold;  // ValueMarkEv: per 100 yen
    int rows;
  } cases[] = {{100, 3}, {133, 3}, {134, 0}};
  for (const auto& c : cases) {
    config_.ValueMarkEv = c.threshold;
    const DayDashboard board = Build({2024, 3, 16, 10, 50, 0});
    EXPECT_DOUBLE_EQ(board.ev_threshold, c.threshold / 100.0);
    const DashboardRace* open = board.Find("202403160602");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->ev_rows, c.rows) << c.threshold;
  }
}

}  // namespace
}  // namespace turfline::testing
