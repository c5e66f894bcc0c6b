// No bet after the deadline: the common vote checks refuse it before anything is sent, and the paper
// service refuses a line that reaches it anyway, one second before still open, at the deadline closed.
#include <gtest/gtest.h>

#include "VotingFixture.h"
#include "betting/NaviList.h"
#include "race/VoteDeadline.h"
#include "voting/NaviVote.h"

namespace turfline::testing {
namespace {

// Every race starts at post_time; one combination per line, no payouts.
class PostTimeJudge final : public IPaperJudge {
 public:
  // The deadline comes from VoteDeadline for the race date, this fixed post time and the course.
  // With 1540, the refusal texts show course 05 closing at 15:39 and course 44 at 15:38.
  explicit PostTimeJudge(std::string post_time) : post_time_(std::move(post_time)) {}
  int Combinations(TicketKind, std::string_view) override { return 1; }
  std::optional<int64_t> Returned(TicketKind, std::string_view, std::string_view) override { return {}; }
  std::optional<DateTime> Deadline(std::string_view race_date, std::string_view course, int) override {
    return VoteDeadline(*ParseYmd(race_date), post_time_, course);
  }

 private:
  std::string post_time_;
};

using DeadlineVoteTest = VotingFixture;

TEST_F(DeadlineVoteTest, OneSecondBeforeTheDeadlineIsOpenAtTheDeadlineClosed) {
  const std::string closed_central = "投票締切（2026/12/16 15:39）を過ぎたレースは投票できません";
  const std::string closed_local = "投票締切（2026/12/16 15:38）を過ぎたレースは投票できません";
  const struct {
    const char* name;
    std::string course;
    DateTime now;
    std::string refusal;  // empty: open
  } cases[] = {
      {"central, a second before", "05", {2026, 12, 16, 15, 38, 59}, ""},
      {"central, at the deadline", "05", {2026, 12, 16, 15, 39, 0}, closed_central},
      {"central, after", "05", {2026, 12, 16, 15, 45, 0}, closed_central},
      {"local, a second before", "44", {2026, 12, 16, 15, 37, 59}, ""},
      {"local, at the deadline", "44", {2026, 12, 16, 15, 38, 0}, closed_local},
  };
  WriteSandboxIni("[Sandbox]\nStartingBalance=1000000\n");
  PostTimeJudge judge("1540");
  TSandboxBetting sandbox(dir_.Path("Sandbox"), {DefaultFileSystem(), clock_, protector_, judge});
  for (const auto& c : cases) {
    clock_.Set(c.now);
    dialogs_.Clear();
    // This is a string comparison: "44" sorts after "10" and "05" before it, so 44 is run as local
    // and 05 as central. The local race uses number 3 and the central race number 11.
    const bool local = c.course > "10";
    const BakenNaviRaceInfo race{{2026, 12, 16}, c.course, local ? 3 : 11, "", 0, "1540"};
    // A one-row list with 100 on horse 3 gives CheckNaviVote something to check. A closed race is
    // refused with one dialog, and the focus goes back to the grid.
    TNaviList list(nullptr, nullptr);
    NaviRow row;
    row.bet_type = 1;
    row.first = 3;
    row.amount = 100;
    list.Show({row});
    const NaviVoteCheck check = CheckNaviVote(race, list, clock_.Now(), dialogs_, log_);
    EXPECT_EQ(check.passed, c.refusal.empty()) << c.name;
    if (!c.refusal.empty()) {
      ASSERT_EQ(dialogs_.shown().size(), 1u) << c.name;
      EXPECT_EQ(dialogs_.shown()[0].text, c.refusal) << c.name;
      EXPECT_EQ(check.focus, NaviFocus::kGrid) << c.name;
    }

    // A line that reaches the service anyway: the library's own refusal, a status character per line.
    std::vector<TohyoKekkaWork> results;
    // The same kind of bet is then sent straight to a bridge, bypassing the check, so the
    // sandbox's own deadline test decides.
    std::vector<std::string> lines = {local ? LocalLine("20261216", 44, 3, 1, 2, 0, 0, 1)
                                            : CentralLine("20261216", 5, 11, 1, 3, 0, 0, 1)};
    const int code = local
                         ? TLocalBridge({config_, log_, dialogs_, sandbox, vote_log_, clock_})
                               .VoteLocal(Cleared(lines, 1, "20261216"), results)
                         : TIpatBridge({config_, log_, dialogs_, sandbox, vote_log_, account_dialog_, clock_})
                               .VoteCentral(Cleared(lines, 1, "20261216"), results);
    ASSERT_EQ(results.size(), 1u) << c.name;
    if (c.refusal.empty()) {
      EXPECT_EQ(code, 0) << c.name;
      EXPECT_EQ(results[0].status, "0") << c.name;
    } else {
      // A closed race returns kNothingAccepted, marks its single line with kAfterDeadline and
      // charges nothing.
      EXPECT_EQ(code, sandbox::kNothingAccepted) << c.name;
      EXPECT_EQ(results[0].status, std::string(1, sandbox::kAfterDeadline)) << c.name;
      EXPECT_EQ(results[0].values[0], 0) << c.name;
    }
  }
  // Only the two open votes were bought.
  std::vector<AcceptedTicket> accepted;
  // One sandbox serves all five cases, so its ledger holds only the tickets bought in the two open
  // cases.
  ASSERT_EQ(TSandboxRecord(dir_.Path("Sandbox"), DefaultFileSystem()).AcceptedTickets(accepted), 0);
  EXPECT_EQ(accepted.size(), 2u);
}

// At 23:59, an empty start time, a start time of "9999" or a race dated the next day yields no
// message. Only a same-day start of 0005 closes the vote.
TEST(VoteClosedMessageTest, UnknownStartTimesLeaveVotingOpen) {
  const DateTime late{2026, 12, 16, 23, 59, 0};
  EXPECT_EQ(VoteClosedMessage(late, {2026, 12, 16}, "", "05"), "");
  EXPECT_EQ(VoteClosedMessage(late, {2026, 12, 16}, "9999", "05"), "");
  EXPECT_EQ(VoteClosedMessage(late, {2026, 12, 17}, "0005", "05"), "");
  EXPECT_NE(VoteClosedMessage(late, {2026, 12, 16}, "0005", "05"), "");
}

}  // namespace
}  // namespace turfline::testing
