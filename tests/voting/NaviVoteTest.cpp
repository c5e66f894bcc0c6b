/*
 * These are tests of the navigator's vote path. They cover the common checks in CheckNaviVote,
 * then TVoteDesk's Check followed by Vote for central and merged local votes, refusals that stop
 * before anything is sent, a cancelled account dialog, and balance and deposit with the account
 * panel they fill. Row and ListOf build the grid that is checked, and CheckAndVote chains Check
 * into Vote the way the navigator does. The fixture's fixed clock makes the date checks and the
 * panel caption the same on every run.
 */
#include <gtest/gtest.h>

#include "VotingFixture.h"
#include "foundation/ResultCodes.h"
#include "voting/NaviVote.h"

namespace turfline::testing {
namespace {

// The fixture's today: 2026-12-16 10:00:05.
const BakenNaviRaceInfo kToday{{2026, 12, 16}, "05", 11, "", 0, ""};
// Same day as kToday, but course "44" race 3, so the merged vote below goes to the local service.
const BakenNaviRaceInfo kLocalToday{{2026, 12, 16}, "44", 3, "", 0, ""};

// Every row gets odds 5.0 and is ticked unless told otherwise; single-horse rows in these tests
// pass 0 as second.
NaviRow Row(int bet_type, int first, int second, int64_t amount, bool ticked = true) {
  NaviRow row;
  row.bet_type = bet_type;
  row.first = first;
  row.second = second;
  row.odds = 5.0;
  row.amount = amount;
  row.ticked = ticked;
  return row;
}

// Show first, then SetTicked per index, so each row's tick in the list matches the row it came
// from.
TNaviList ListOf(std::vector<NaviRow> rows) {
  TNaviList list(nullptr, nullptr);
  list.Show(rows);
  for (size_t i = 0; i < rows.size(); ++i)
    list.SetTicked(i, rows[i].ticked);
  return list;
}

class NaviVoteTest : public VotingFixture {
 protected:
  // A new desk on each call, so cases that loop start from a desk with no earlier vote.
  TVoteDesk Desk() {
    return TVoteDesk(
        {config_, log_, dialogs_, clock_, Sandbox(), Sandbox(), vote_log_, account_dialog_, figures_});
  }
  FiguresOff figures_{clock_};
};

// The navigator's vote after its common checks: the verdict, then the vote of a verdict that may go.
TVoteDesk::VoteOutcome CheckAndVote(TVoteDesk& desk, const BakenNaviRaceInfo& race, const TNaviList& list,
                                    bool merge) {
  // Starts at kNone; Check sets it on a refusal, and the refused outcome carries it so callers can
  // move focus.
  NaviFocus focus = NaviFocus::kNone;
  const std::optional<TVoteVerdict> verdict = desk.Check(race, list, merge, focus);
  if (!verdict) {
    TVoteDesk::VoteOutcome refused;
    refused.code = result::kFailed;
    refused.focus = focus;
    return refused;
  }
  return desk.Vote(*verdict);
}

TEST_F(NaviVoteTest, CommonChecksRefuseInTheirOrderWithTheirWarnings) {
  const std::string incomplete =
      "レース情報が不正です。この画面を閉じてやり直してください。\r\n開催年月日：2026/12/16\r\n"
      "競馬場コード：\r\nレース番号：11";
  // The table's order is the checks' order: the past-date case has no rows at all and still gets
  // the date warning first. A missing course gives focus kNone. Only the first ticked zero-amount
  // row (index 1 of rows 1 and 2) is reported in amount_row.
  const struct {
    const char* name;
    BakenNaviRaceInfo race;
    std::vector<NaviRow> rows;
    std::string warning;  // empty: the checks pass
    NaviFocus focus;
    int amount_row;
  } cases[] = {
      {"past day first",
       {{2026, 12, 15}, "05", 11, "", 0, ""},
       {},
       "過去日付（2026/12/15）のレースは投票できません",
       NaviFocus::kGrid,
       -1},
      {"no money", kToday, {Row(4, 1, 2, 0)}, "購入金額の合計が0円です", NaviFocus::kGrid, -1},
      {"nothing ticked", kToday, {Row(4, 1, 2, 100, false)}, "購入金額の合計が0円です", NaviFocus::kGrid, -1},
      {"no course",
       {{2026, 12, 16}, "", 11, "", 0, ""},
       {Row(4, 1, 2, 100)},
       incomplete,
       NaviFocus::kNone,
       -1},
      {"ticked row without amount",
       kToday,
       {Row(4, 1, 2, 100), Row(4, 1, 3, 0), Row(4, 1, 4, 0)},
       "投票対象の買い目に購入金額が入力されていません\r\n\r\n金額を入力するか、選択チェックを外して下さい",
       NaviFocus::kGrid,
       1},
      {"unticked row without amount passes",
       kToday,
       {Row(4, 1, 2, 100), Row(4, 1, 3, 0, false)},
       "",
       NaviFocus::kNone,
       -1},
      {"a race of tomorrow passes",
       {{2026, 12, 17}, "05", 11, "", 0, ""},
       {Row(1, 3, 0, 200)},
       "",
       NaviFocus::kNone,
       -1},
  };
  for (const auto& c : cases) {
    // Cleared per case, so shown() holds only this case's dialogs.
    dialogs_.Clear();
    const TNaviList list = ListOf(c.rows);
    const NaviVoteCheck check = CheckNaviVote(c.race, list, clock_.Now(), dialogs_, log_);
    EXPECT_EQ(check.passed, c.warning.empty()) << c.name;
    EXPECT_EQ(check.focus, c.focus) << c.name;
    EXPECT_EQ(check.amount_row, c.amount_row) << c.name;
    if (c.warning.empty()) {
      EXPECT_TRUE(dialogs_.shown().empty()) << c.name;
      continue;
    }
    // A refusal shows exactly one warning, and the case's text must match it whole.
    ASSERT_EQ(dialogs_.shown().size(), 1u) << c.name;
    EXPECT_EQ(dialogs_.shown()[0].kind, DialogKind::kWarning) << c.name;
    EXPECT_EQ(dialogs_.shown()[0].text, c.warning) << c.name;
  }
  // The checks also write to the log, and at least one entry names the vote button.
  EXPECT_TRUE(LogMentions("「投票」ボタン"));
}

TEST_F(NaviVoteTest, CentralVoteSendsTheTickedRowsAndLogsThem) {
  // The 300 row is unticked and is not sent; one result means the ticked rows went out as one
  // block.
  const TNaviList list =
      ListOf({Row(4, 1, 2, 500), Row(4, 1, 3, 300, false), Row(1, 7, 0, 1200), Row(1, 8, 0, 50)});
  TVoteDesk desk = Desk();
  const TVoteDesk::VoteOutcome outcome = CheckAndVote(desk, kToday, list, false);
  EXPECT_EQ(outcome.code, 0);
  EXPECT_TRUE(outcome.sent);
  EXPECT_EQ(outcome.accepted, 1700);
  ASSERT_EQ(outcome.results.size(), 1u);
  EXPECT_EQ(outcome.results[0].status, "00");
  ASSERT_EQ(LogFiles().size(), 1u);
  EXPECT_EQ(LogLines(LogFiles()[0]).size(), 2u);
  EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(NaviVoteTest, MergedLocalVoteGoesThroughTheLocalServiceAndItsPanel) {
  config_.AutoZandakaKanri = true;
  const TNaviList list = ListOf({Row(4, 1, 2, 100), Row(4, 1, 3, 100), Row(4, 1, 5, 100), Row(4, 2, 3, 100)});
  TVoteDesk desk = Desk();
  // Querying the balance first gives the panel a base, and purchased_today then shows the vote's
  // 200.
  ASSERT_EQ(desk.QueryBalance(true), 0);
  const TVoteDesk::VoteOutcome outcome = CheckAndVote(desk, kLocalToday, list, true);
  EXPECT_EQ(outcome.code, 0);
  ASSERT_EQ(outcome.results.size(), 1u);
  EXPECT_EQ(outcome.results[0].status.size(), 2u);  // 1-2, 1-3, 1-5 merged into one line
  // The fixture's judge prices every line as one combination.
  EXPECT_EQ(outcome.accepted, 200);
  // Read after the vote, so the panel reflects the accepted 200 and the fixture clock's 12/16
  // 10:00.
  const AccountPanelValues panel = AccountPanelOf(config_, true);
  EXPECT_EQ(panel.purchased_today, 200);
  EXPECT_EQ(panel.caption, "投票口座情報 (12/16 10:00)");
}

TEST_F(NaviVoteTest, RefusalsBeforeSendingSendNothing) {
  // A row beyond a ticket's 99999 units (a large distribution total on one row) and a vote over the limit.
  std::vector<NaviRow> many(2701, Row(1, 1, 0, 100));
  const struct {
    const char* name;
    std::vector<NaviRow> rows;
    std::string warning;
  } cases[] = {{"too many units", {Row(1, 1, 0, 10000000)}, "1点の購入金額は9999900円までです"},
               {"over the limit", many, "2700点を超える投票はできません"}};
  for (const auto& c : cases) {
    dialogs_.Clear();
    TVoteDesk desk = Desk();
    const TVoteDesk::VoteOutcome outcome = CheckAndVote(desk, kToday, ListOf(c.rows), false);
    EXPECT_EQ(outcome.code, result::kFailed) << c.name;
    EXPECT_FALSE(outcome.sent) << c.name;
    EXPECT_EQ(outcome.focus, NaviFocus::kGrid) << c.name;
    ASSERT_EQ(dialogs_.shown().size(), 1u) << c.name;
    EXPECT_EQ(dialogs_.shown()[0].text, c.warning) << c.name;
  }
  // Neither refusal reached sending, so no vote log file was made.
  EXPECT_TRUE(LogFiles().empty());
}

TEST_F(NaviVoteTest, WithoutAnAccountTheCancelledDialogEndsTheVoteSilently) {
  // No current account slot, so Vote runs the account dialog once; its cancel ends with kCancelled
  // and no warning.
  config_.current_ipat_slot = 0;
  TVoteDesk desk = Desk();
  const TVoteDesk::VoteOutcome outcome = CheckAndVote(desk, kToday, ListOf({Row(1, 1, 0, 100)}), false);
  EXPECT_EQ(outcome.code, result::kCancelled);
  EXPECT_FALSE(outcome.sent);
  EXPECT_EQ(account_dialog_.runs, 1);
  EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(NaviVoteTest, BalanceAndDepositOfBothAccounts) {
  // Both accounts start at 50000, and one deposit adds 20000, so each reaches 70000.
  WriteSandboxIni("[Sandbox]\nStartingBalance=50000\nDepositAmount=20000\n");
  TVoteDesk desk = Desk();
  // The same desk serves central (false) and then local (true).
  for (bool local : {false, true}) {
    ASSERT_EQ(desk.QueryBalance(local), 0) << local;
    EXPECT_EQ(AccountPanelOf(config_, local).purchase_limit, 50000) << local;
    EXPECT_EQ(desk.Deposit(local), 0) << local;
    ASSERT_EQ(desk.QueryBalance(local), 0) << local;
    const AccountPanelValues panel = AccountPanelOf(config_, local);
    EXPECT_EQ(panel.purchase_limit, 70000) << local;
    EXPECT_EQ(panel.start_balance, 70000) << local;
    EXPECT_EQ(panel.caption, "投票口座情報 (12/16 10:00)") << local;
  }
  EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(NaviVoteTest, PanelCaptionWithoutAQueryTime) {
  // With no recorded query time the caption has no date or time suffix.
  config_.IpatLatestUpdateTime.clear();
  EXPECT_EQ(AccountPanelOf(config_, false).caption, "投票口座情報");
}

}  // namespace
}  // namespace turfline::testing
