// The one verdict every vote passes: each limit at its boundary, the deadline, the duplicate guard, the
// confirmation, the overrides, and the senders that cannot reach a service without a verdict that may go.
#include <gtest/gtest.h>

#include <type_traits>

#include "VotingFixture.h"
#include "foundation/ResultCodes.h"
#include "voting/NaviVote.h"

namespace turfline::testing {
namespace {

// A central plan of 馬連 rows on course 05 race 11 of 2026-12-16 starting at 15:40; odds 5.0 each.
VotePlan PlanOf(std::vector<int64_t> amounts, const char* course = "05") {
  // Row i pairs 1 with i + 2, so row 1 shows as 01-03 in the confirmation test.
  std::vector<TicketRow> rows;
  std::vector<double> odds;
  for (size_t i = 0; i < amounts.size(); ++i) {
    rows.push_back({true, 4, 1, static_cast<int>(i) + 2, 0, amounts[i]});
    odds.push_back(5.0);
  }
  VotePlan plan;
  std::string message;
  // MakeVotePlan returns 0 on success and explains a failure in message; the post time is set
  // afterwards so every plan shares the 15:40 start the deadline cases count back from.
  EXPECT_EQ(MakeVotePlan({"20261216", course, 11}, rows, odds, false, plan, message), 0) << message;
  plan.post_time = "1540";
  plan.account = "IPAT 口座2 main（AB1*****）";
  return plan;
}

// Builds a context at 10:00 on race day whose settings let a plain plan pass every check, as the
// clean cases below rely on.
SafetyContext Open(DateTime now = {2026, 12, 16, 10, 0, 0}) {
  SafetyContext context;
  context.now = now;
  context.settings = {true, 0, 0, 0, 0, false};
  return context;
}

// Keeps only which checks failed, in the verdict's order, so tests can compare them as one vector.
std::vector<SafetyCheck> ChecksOf(const TVoteVerdict& verdict) {
  std::vector<SafetyCheck> checks;
  for (const FailedCheck& failed : verdict.failed())
    checks.push_back(failed.check);
  return checks;
}

// Worked numbers: the race case spends 2,000 before the 3,000-yen plan, so a 4,999 cap refuses
// while 5,000 and 5,001 pass. The day case reaches 7,000 + 3,000 = 10,000. The purchase limit
// weighs the plan alone against 3,000. The stop-loss case refuses when the day stands at -5,001
// against a 5,000 stop-loss, which the message shows as -5,000.
TEST(VoteSafetyTest, EachLimitRefusesOneYenPastItAndNotAtIt) {
  // The plan costs 3,000 yen; set(context, offset) puts the limit one yen short of what the day comes to
  // (offset −1), at it (0) or one yen beyond (+1).
  const struct {
    const char* name;
    SafetyCheck check;
    // Each setter changes only the fields its own check reads, on a fresh context from Open.
    void (*set)(SafetyContext&, int64_t offset);
    std::string refusal;  // at offset −1
  } cases[] = {
      {"race cap", SafetyCheck::kRaceCap,
       [](SafetyContext& c, int64_t offset) {
         c.spent_on_race = c.spent_today = 2000;
         c.settings.race_cap = 5000 + offset;
       },
       "1レースの購入上限額（4,999円）を超えるため投票できません\r\n購入済：2,000円　今回：3,000円"},
      {"day cap over both racings", SafetyCheck::kDayCap,
       [](SafetyContext& c, int64_t offset) {
         c.spent_today = 7000;
         c.settings.day_cap = 10000 + offset;
       },
       "本日の購入上限額（9,999円）を超えるため投票できません\r\n購入済：7,000円　今回：3,000円"},
      {"purchase limit", SafetyCheck::kPurchaseLimit,
       [](SafetyContext& c, int64_t offset) { c.purchase_limit = 3000 + offset; },
       "購入限度額（2,999円）を超えるため投票できません\r\n今回：3,000円"},
      {"stop-loss", SafetyCheck::kStopLoss,
       [](SafetyContext& c, int64_t offset) {
         c.settings.stop_loss = 5000;
         c.judged_result_today = -5000 + offset;
       },
       "本日の収支が損切り額（-5,000円）を下回ったため投票できません\r\n本日の収支：-5,001円"},
  };
  for (const auto& c : cases) {
    for (int offset : {-1, 0, 1}) {
      SafetyContext context = Open();
      // The purchase-limit setting is on in all four cases, so the other three also show that the
      // purchase_limit Open leaves refuses nothing.
      context.settings.purchase_limit = true;
      c.set(context, offset);
      const TVoteVerdict verdict = CheckVotePlan(PlanOf({1000, 2000}), context);
      if (offset < 0) {
        // Exactly one check fails, the one under test, so no limit trips another.
        ASSERT_EQ(ChecksOf(verdict), std::vector<SafetyCheck>{c.check}) << c.name;
        EXPECT_EQ(verdict.kind(), VerdictKind::kRefuse) << c.name;
        // Refusal messages join two lines with CRLF and print yen with thousands commas.
        EXPECT_EQ(verdict.failed()[0].message, c.refusal) << c.name;
        EXPECT_FALSE(verdict.MaySend()) << c.name;
      } else {
        // Both at the limit and one yen inside it, nothing fails.
        EXPECT_TRUE(verdict.failed().empty()) << c.name << " " << offset;
        EXPECT_TRUE(verdict.MaySend()) << c.name << " " << offset;
      }
    }
  }
}

// With a 15:40 start, central course 05 closes at 15:39:00 and local course 44 at 15:38:00, one
// and two minutes before; a later day is closed outright.
TEST(VoteSafetyTest, DeadlineOneSecondBeforeIsOpenAtItClosedAndNeverOverridden) {
  const struct {
    const char* name;
    std::string course;
    DateTime now;
    bool closed;
  } cases[] = {
      {"central, a second before", "05", {2026, 12, 16, 15, 38, 59}, false},
      {"central, at", "05", {2026, 12, 16, 15, 39, 0}, true},
      {"local, a second before", "44", {2026, 12, 16, 15, 37, 59}, false},
      {"local, at", "44", {2026, 12, 16, 15, 38, 0}, true},
      {"a day past", "05", {2026, 12, 17, 9, 0, 0}, true},
  };
  for (const auto& c : cases) {
    RecordingUserDialogs dialogs;
    TempDir dir;
    FixedClock clock(c.now);
    // Override needs a TErrorLog, so each case builds one on its own temporary folder and fixed
    // clock.
    TErrorLog log(dir.Path("Log"), true, DefaultFileSystem(), clock, dialogs);
    TVoteVerdict verdict = CheckVotePlan(PlanOf({100}, c.course.c_str()), Open(c.now));
    EXPECT_EQ(verdict.MaySend(), !c.closed) << c.name;
    if (!c.closed)
      continue;
    ASSERT_EQ(ChecksOf(verdict), std::vector<SafetyCheck>{SafetyCheck::kDeadline}) << c.name;
    // A passed deadline cannot be overridden, and confirming afterwards still does not let the
    // plan go.
    EXPECT_FALSE(verdict.Override(SafetyCheck::kDeadline, log)) << c.name;
    verdict.Confirm();
    EXPECT_FALSE(verdict.MaySend()) << c.name;
  }
}

// At 10:00 with a 10-minute window, votes at 9:59 and 9:51 warn and one at exactly 9:50 does not,
// so the window excludes its tenth minute.
TEST(VoteSafetyTest, DuplicateTicketsAskAgainInsideTheirWindowOnly) {
  const VotePlan plan = PlanOf({100, 200});
  // The first ticket's key; the last case instead takes the second ticket's key with six
  // characters near its end replaced, so it matches neither ticket.
  const std::string key = PlanTicketKey(plan, plan.tickets[0]);
  const struct {
    const char* name;
    std::string key;
    DateTime voted;
    bool warns;
  } cases[] = {
      {"a minute ago", key, {2026, 12, 16, 9, 59, 0}, true},
      {"nine minutes ago", key, {2026, 12, 16, 9, 51, 0}, true},
      {"ten minutes ago", key, {2026, 12, 16, 9, 50, 0}, false},
      {"other units",
       PlanTicketKey(plan, plan.tickets[1]).replace(key.size() - 7, 6, "000009"),
       {2026, 12, 16, 9, 59, 0},
       false},
  };
  for (const auto& c : cases) {
    SafetyContext context = Open();
    context.settings.duplicate_minutes = 10;
    // voted_today pairs a ticket key with the time it was voted.
    context.voted_today = {{c.key, c.voted}};
    TVoteVerdict verdict = CheckVotePlan(plan, context);
    if (!c.warns) {
      EXPECT_TRUE(verdict.failed().empty()) << c.name;
      continue;
    }
    ASSERT_EQ(ChecksOf(verdict), std::vector<SafetyCheck>{SafetyCheck::kDuplicate}) << c.name;
    EXPECT_EQ(verdict.kind(), VerdictKind::kWarn) << c.name;
    // The count in parentheses is the number of matching tickets, here one.
    EXPECT_EQ(verdict.failed()[0].message, "同じレースに同じ買い目を10分以内に投票しています（1件）")
        << c.name;
    // A warning goes once the user confirmed it.
    EXPECT_FALSE(verdict.MaySend()) << c.name;
    // Confirm accepts a warning, and unlike a refusal that is enough to send.
    verdict.Confirm();
    EXPECT_TRUE(verdict.MaySend()) << c.name;
  }
}

// Records every confirmation it is shown and always returns the answer it was built with.
class Answers final : public IVoteConfirmation {
 public:
  explicit Answers(VoteConfirmAnswer answer) : answer_(std::move(answer)) {}
  VoteConfirmAnswer Ask(const VoteConfirmation& confirmation) override {
    asked.push_back(confirmation);
    return answer_;
  }
  std::vector<VoteConfirmation> asked;

 private:
  VoteConfirmAnswer answer_;
};

class ConfirmationTest : public VotingFixture {};

TEST_F(ConfirmationTest, ShowsWhatWillBeSentAndLogsEveryOverride) {
  SafetyContext context = Open();
  // The 2,000 race cap refuses the 3,000-yen plan, and the second ticket voted at 9:58 falls
  // inside the 10-minute window, so both checks fail, in that order.
  context.settings.race_cap = 2000;
  context.settings.duplicate_minutes = 10;
  VotePlan plan = PlanOf({1000, 2000});
  context.voted_today = {{PlanTicketKey(plan, plan.tickets[1]), {2026, 12, 16, 9, 58, 0}}};
  TVoteVerdict verdict = CheckVotePlan(plan, context);
  ASSERT_EQ(ChecksOf(verdict), (std::vector<SafetyCheck>{SafetyCheck::kRaceCap, SafetyCheck::kDuplicate}));

  const VoteConfirmation shown = ConfirmationOf(verdict);
  // Course 05 is shown by name, after the date with slashes, and the race as 11R.
  EXPECT_EQ(shown.race, "2026/12/16 東京 11R");
  EXPECT_EQ(shown.account, "IPAT 口座2 main（AB1*****）");
  ASSERT_EQ(shown.rows.size(), 2u);
  EXPECT_EQ(shown.rows[1].bet_type, "馬連");
  EXPECT_EQ(shown.rows[1].combination, "01-03");
  EXPECT_EQ(shown.rows[1].amount, "2,000円");
  // Returns are amount times the 5.0 odds: 2,000 gives 10,000, and the minimum and maximum come
  // from the 1,000 and 2,000 tickets.
  EXPECT_EQ(shown.rows[1].hit_return, "10,000円");
  EXPECT_EQ(shown.tickets, 2);
  EXPECT_EQ(shown.total, "3,000円");
  EXPECT_EQ(shown.min_return, "5,000円");
  EXPECT_EQ(shown.max_return, "10,000円");
  ASSERT_EQ(shown.checks.size(), 2u);

  // Sending without ticking the refused check leaves the refusal; ticking it lets the plan go, logged.
  const struct {
    const char* name;
    // An answer is whether to send, followed by the checks the user ticked to lift.
    VoteConfirmAnswer answer;
    bool may_send;
  } cases[] = {
      {"cancelled", {false, {SafetyCheck::kRaceCap}}, false},
      {"sent without the tick", {true, {}}, false},
      {"sent with the tick", {true, {SafetyCheck::kRaceCap}}, true},
  };
  for (const auto& c : cases) {
    // Each case works on a copy, so one answer's confirmation or override does not carry into the
    // next case.
    TVoteVerdict attempt = verdict;
    Answers answers(c.answer);
    // In the third case only the race cap is ticked, yet the verdict may go, so sending also
    // accepts the duplicate warning.
    EXPECT_EQ(ConfirmVerdict(attempt, false, answers, log_), c.may_send) << c.name;
    EXPECT_EQ(answers.asked.size(), 1u) << c.name;
    EXPECT_EQ(attempt.MaySend(), c.may_send) << c.name;
  }
  log_.Flush();
  // The override from the ticked case is logged with the check's label, the race and the total.
  EXPECT_TRUE(LogMentions("「1レース上限」を解除して投票 2026/12/16 東京 11R 3,000円"));
}

// A 100-yen race cap refuses the 1,000-yen plan; the answer sends with nothing ticked, so only
// clean plans may go, and the refused plan is asked about even with confirmation off.
TEST_F(ConfirmationTest, AskedOnlyWhenSetOrWhenACheckFailed) {
  const struct {
    const char* name;
    bool always;
    int64_t race_cap;
    size_t asked;
  } cases[] = {{"clean, confirmation off", false, 0, 0},
               {"clean, confirmation on", true, 0, 1},
               {"refused, confirmation off", false, 100, 1}};
  for (const auto& c : cases) {
    SafetyContext context = Open();
    context.settings.race_cap = c.race_cap;
    TVoteVerdict verdict = CheckVotePlan(PlanOf({1000}), context);
    Answers answers({true, {}});
    EXPECT_EQ(ConfirmVerdict(verdict, c.always, answers, log_), c.race_cap == 0) << c.name;
    EXPECT_EQ(answers.asked.size(), c.asked) << c.name;
  }
}

// ---- The senders

// The first parameter of a member function.
template <typename F>
struct FirstParameter;
// The specialisation matches only non-const member function pointers, so a sender made const would
// stop this test from compiling.
template <typename R, typename C, typename A, typename... Rest>
struct FirstParameter<R (C::*)(A, Rest...)> {
  using type = A;
};

// Every check here is a static_assert, so a sender that takes anything but a verdict, or a verdict
// built without CheckVotePlan, fails the build; SUCCEED only records a pass at run time.
TEST(VoteSendersTest, EverySenderTakesAVerdictThatOnlyTheCheckMakes) {
  static_assert(
      std::is_same_v<FirstParameter<decltype(&TIpatBridge::SendIpatVote)>::type, const TVoteVerdict&>);
  static_assert(
      std::is_same_v<FirstParameter<decltype(&TIpatBridge::VoteCentral)>::type, const TVoteVerdict&>);
  static_assert(
      std::is_same_v<FirstParameter<decltype(&TLocalBridge::SendRakutenVote)>::type, const TVoteVerdict&>);
  static_assert(
      std::is_same_v<FirstParameter<decltype(&TLocalBridge::VoteLocal)>::type, const TVoteVerdict&>);
  static_assert(std::is_same_v<FirstParameter<decltype(&TVoteDesk::Vote)>::type, const TVoteVerdict&>);
  // No verdict without CheckVotePlan: none from a plan, none from nothing.
  static_assert(!std::is_constructible_v<TVoteVerdict, VotePlan>);
  static_assert(!std::is_default_constructible_v<TVoteVerdict>);
  SUCCEED();
}

class RefusedSenderTest : public VotingFixture {
 protected:
  // A plan the race cap refuses.
  TVoteVerdict Refused(bool local) {
    // The 300-yen plan exceeds the 100-yen race cap; course 44 makes it a local plan and 05 a
    // central one, checked at the fixture clock's time.
    SafetyContext context = Open(clock_.Now());
    context.settings.race_cap = 100;
    VotePlan plan = PlanOf({100, 200}, local ? "44" : "05");
    return CheckVotePlan(plan, context);
  }
  // Counts every ticket the sandbox record accepted during the test, across all senders.
  size_t Accepted() {
    std::vector<AcceptedTicket> accepted;
    EXPECT_EQ(TSandboxRecord(dir_.Path("Sandbox"), DefaultFileSystem()).AcceptedTickets(accepted), 0);
    return accepted.size();
  }
};

TEST_F(RefusedSenderTest, ARefusedPlanSendsNothingThroughAnySender) {
  FiguresOff figures(clock_);
  TVoteDesk desk(
      {config_, log_, dialogs_, clock_, Sandbox(), Sandbox(), vote_log_, account_dialog_, figures});
  const struct {
    const char* name;
    bool local;
    // Gives every sender one signature that returns its result code and fills results; the desk
    // variants copy both from the VoteOutcome.
    std::function<int(const TVoteVerdict&, std::vector<TohyoKekkaWork>&)> send;
  } senders[] = {{"SendIpatVote", false, [&](auto& v, auto& r) { return Central().SendIpatVote(v, r); }},
                 {"VoteCentral", false, [&](auto& v, auto& r) { return Central().VoteCentral(v, r); }},
                 {"SendRakutenVote", true, [&](auto& v, auto& r) { return Local().SendRakutenVote(v, r); }},
                 {"VoteLocal", true, [&](auto& v, auto& r) { return Local().VoteLocal(v, r); }},
                 {"TVoteDesk::Vote", false,
                  [&](auto& v, auto& r) {
                    TVoteDesk::VoteOutcome outcome = desk.Vote(v);
                    r = outcome.results;
                    return outcome.code;
                  }},
                 {"TVoteDesk::Vote local", true, [&](auto& v, auto& r) {
                    TVoteDesk::VoteOutcome outcome = desk.Vote(v);
                    r = outcome.results;
                    return outcome.code;
                  }}};
  for (const auto& s : senders) {
    std::vector<TohyoKekkaWork> results;
    TVoteVerdict verdict = Refused(s.local);
    verdict.Confirm();  // a confirmation alone does not lift a refusal
    // A refusal returns kFailed and adds no results.
    EXPECT_EQ(s.send(verdict, results), result::kFailed) << s.name;
    EXPECT_TRUE(results.empty()) << s.name;
    // The same plan let through goes, to show the sender itself works.
    ASSERT_TRUE(verdict.Override(SafetyCheck::kRaceCap, log_)) << s.name;
    EXPECT_EQ(s.send(verdict, results), 0) << s.name;
    // The refusal left results empty, so a single entry means one send.
    EXPECT_EQ(results.size(), 1u) << s.name;
  }
  // Each allowed send puts the plan's two tickets into the sandbox and refusals put none: 2 × 6
  // senders = 12.
  EXPECT_EQ(Accepted(), 2u * std::size(senders));
}

TEST_F(RefusedSenderTest, ABridgeRefusesAPlanOfTheOtherRacingKind) {
  std::vector<TohyoKekkaWork> results;
  // Cleared builds verdicts that may go, so only the mismatched racing kind can stop these sends.
  const TVoteVerdict central =
      Cleared(std::vector{CentralLine("20261216", 5, 11, 1, 3, 0, 0, 1)}, 1, "20261216");
  const TVoteVerdict local = Cleared(std::vector{LocalLine("20261216", 44, 3, 1, 3, 0, 0, 1)}, 1, "20261216");
  EXPECT_EQ(Local().VoteLocal(central, results), result::kFailed);
  EXPECT_EQ(Central().VoteCentral(local, results), result::kFailed);
  // Neither mismatch reaches the sandbox.
  EXPECT_EQ(Accepted(), 0u);
}

}  // namespace
}  // namespace turfline::testing
