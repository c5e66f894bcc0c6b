/*
 * Drives the central vote path through the fixture's IPAT bridge and sandbox service. It covers
 * the ticket masks, splitting bets into blocks of 50, the 2700-bet limit, refused and unrecordable
 * blocks, the account dialog, balance error messages, and how the balance panel fields in config_
 * follow votes and queries. Each test first writes sandbox settings or swaps in its own
 * collaborators. It then checks the return code, the per-block results, the vote log files, the
 * ledger and the dialogs shown. A block that is refused or never sent must leave no log line and
 * no ledger entry.
 */
#include <gtest/gtest.h>

#include <array>

#include "VotingFixture.h"
#include "foundation/ResultCodes.h"
#include "voting/IpatBridge.h"

namespace turfline::testing {
namespace {

using CentralVoteTest = VotingFixture;

// The mask is 18 characters with a single '1' at the number's position counted from 1, so 1 sets
// the first character and 18 the last; 0, 19 and -3 all give 18 zeros.
TEST(IpatTicketLineTest, Masks) {
  const struct {
    int number;
    std::string mask;
  } cases[] = {{0, std::string(18, '0')},
               {1, "1" + std::string(17, '0')},
               {18, std::string(17, '0') + "1"},
               {19, std::string(18, '0')},
               {-3, std::string(18, '0')}};
  for (const auto& c : cases)
    EXPECT_EQ(MakeIpatMask(c.number), c.mask) << c.number;
}

// 2700 lines giving 54 results means blocks of 50 lines. Each block's values[0] of 5000 is 100 per
// line, and its status has one '0' per accepted line. The raised starting balance lets the whole
// vote fit.
TEST_F(CentralVoteTest, FiftyFourFullBlocksAreSentAndLoggedInOneFilePerSecond) {
  WriteSandboxIni("[Sandbox]\nStartingBalance=10000000\n");
  std::vector<TohyoKekkaWork> results;
  auto lines = CentralLines(2700);
  EXPECT_EQ(Central().VoteCentral(Cleared(lines, 2700, "20261216"), results), 0);
  ASSERT_EQ(results.size(), 54u);
  for (const auto& r : results) {
    EXPECT_EQ(r.values[0], 5000);
    EXPECT_EQ(r.status, std::string(50, '0'));
  }
  // Every block was written within the same second: one file holds them all.
  ASSERT_EQ(LogFiles(), std::vector<std::string>{"ipat261216100005.log"});
  auto logged = LogLines("ipat261216100005.log");
  ASSERT_EQ(logged.size(), 2700u);
  // The first logged line carries MakeIpatMask(1) followed by 36 zeros, which ties the log format
  // to the mask function.
  EXPECT_EQ(logged[0], "XIPATLOG001,20261216,0000,10:00,00,20261216,05,11,1,0," + MakeIpatMask(1) +
                           std::string(36, '0') + ",0,00001,AB1*****,2");
  // The busy cursor must be cleared once the vote returns.
  EXPECT_FALSE(dialogs_.busy());
}

// Only 10 real lines exist, but the declared total of 2701 is what gets checked. So the limit is
// enforced before any block, log file or ledger exists.
TEST_F(CentralVoteTest, MoreThan2700BetsAreRefusedBeforeAnythingIsSent) {
  std::vector<TohyoKekkaWork> results;
  auto lines = CentralLines(10);
  EXPECT_EQ(Central().VoteCentral(Cleared(lines, 2701, "20261216"), results), result::kFailed);
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].kind, DialogKind::kWarning);
  EXPECT_EQ(dialogs_.shown()[0].text, "2700点を超える投票はできません");
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(LogFiles().empty());
  EXPECT_FALSE(std::filesystem::exists(Sandbox().LedgerPath()));
}

TEST_F(CentralVoteTest, ARefusedThirdBlockStopsTheVoteWithoutABox) {
  // The control entry makes the sandbox refuse the third call with -501; with 200 lines, that is
  // the third of four blocks of 50.
  WriteSandboxIni("[Control]\nIPATBet=0,0,-501\n");
  std::vector<TohyoKekkaWork> results;
  auto lines = CentralLines(200);
  EXPECT_EQ(Central().VoteCentral(Cleared(lines, 200, "20261216"), results), -501);
  ASSERT_EQ(results.size(), 3u);  // the fourth block was never sent
  EXPECT_EQ(results[2].result, -501);
  EXPECT_EQ(results[2].values[0], 0);
  // Only the two accepted blocks reach the log (2 × 50 = 100 lines); the refused block's lines are
  // not logged.
  EXPECT_EQ(LogLines(LogFiles().at(0)).size(), 100u);
  // The refusal goes only to the log, under the IPAT vote heading. Message boxes are suppressed
  // during the vote and switched back on afterwards.
  EXPECT_TRUE(dialogs_.shown().empty());
  EXPECT_TRUE(LogMentions("馬券ナビゲーション - IPAT投票"));
  EXPECT_TRUE(log_.show_dialogs());  // switched back on
}

TEST_F(CentralVoteTest, OnlyAcceptedLinesOfABlockAreLogged) {
  // Lines 1 and 3 are sound; the others name horse 0 and make no combination.
  std::vector<std::string> lines;
  for (int i = 0; i < 50; ++i)
    lines.push_back(CentralLine("20261216", 5, 11, 1, i == 0 || i == 2 ? i + 1 : 0, 0, 0, 1));
  // This judge counts a combination only when a '1' appears at index 11 up to 28 of the line. The
  // lines naming horse 0 therefore count none and are refused.
  struct : IPaperJudge {
    int Combinations(TicketKind, std::string_view line) override { return line.find('1', 11) < 29 ? 1 : 0; }
    std::optional<int64_t> Returned(TicketKind, std::string_view, std::string_view) override { return {}; }
  } judge;
  // A separate sandbox and bridge replace the fixture's so that this judge is used.
  TSandboxBetting sandbox(dir_.Path("Sandbox"), {DefaultFileSystem(), clock_, protector_, judge});
  TIpatBridge bridge({config_, log_, dialogs_, sandbox, vote_log_, account_dialog_, clock_});
  std::vector<TohyoKekkaWork> results;
  // SendIpatVote is called directly; the 50 lines form a single block.
  EXPECT_EQ(bridge.SendIpatVote(Cleared(lines, -1, "20261216"), results), 0);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status.substr(0, 4), "0505");
  auto logged = LogLines(LogFiles().at(0));
  // Only the two accepted lines are logged, in their original order.
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_NE(logged[0].find(MakeIpatMask(1)), std::string::npos);
  EXPECT_NE(logged[1].find(MakeIpatMask(3)), std::string::npos);
}

// Slot 0 means no account is in use, so the account dialog runs once. When it is cancelled, the
// vote ends with kCancelled and leaves no message and no log.
TEST_F(CentralVoteTest, WithoutAnAccountACancelledDialogEndsTheVoteSilently) {
  config_.current_ipat_slot = 0;
  std::vector<TohyoKekkaWork> results;
  auto lines = CentralLines(3);
  EXPECT_EQ(Central().VoteCentral(Cleared(lines, 3, "20261216"), results), result::kCancelled);
  EXPECT_EQ(account_dialog_.runs, 1);
  EXPECT_TRUE(dialogs_.shown().empty());
  EXPECT_TRUE(LogFiles().empty());
}

// Both -807 and 10807 give the PIN message, while -808 and -501 give the failed-query message.
TEST_F(CentralVoteTest, BalanceErrorsFollowThe807Rule) {
  const struct {
    int code;
    const char* message;
  } cases[] = {{-807, "暗証番号をご確認ください"},
               {10807, "暗証番号をご確認ください"},
               {-808, "投票口座残高を照会できませんでした"},
               {-501, "投票口座残高を照会できませんでした"}};
  for (const auto& c : cases)
    EXPECT_EQ(BalanceErrorMessage(c.code), c.message) << c.code;

  // The sandbox answers a wrong PIN with -807.
  ASSERT_EQ(Central().QueryBalance(), 0);
  // Changing the PIN after a successful query makes the sandbox refuse the next query with -807.
  config_.current_ipat_account.pin = "0000";
  dialogs_.Clear();
  EXPECT_EQ(Central().QueryBalance(), -807);
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].text, "暗証番号をご確認ください");

  // No account in use and the dialog cancelled: -900 without calling the service.
  config_.current_ipat_slot = 0;
  dialogs_.Clear();
  EXPECT_EQ(Central().QueryBalance(), result::kFailed);
  EXPECT_EQ(dialogs_.shown().at(0).text, "投票口座残高を照会できませんでした");
}

TEST_F(CentralVoteTest, BalanceIsRecordedWithTheBusinessDate) {
  // At 18:00 the management date moves to the next day, 2026-12-17, while the update time keeps
  // the calendar date 12/16 18:00.
  clock_.Set({2026, 12, 16, 18, 0, 0});
  std::vector<TohyoKekkaWork> results;
  auto lines = CentralLines(3, 2);
  ASSERT_EQ(Central().VoteCentral(Cleared(lines, 3, "20261216"), results), 0);
  ASSERT_EQ(Central().QueryBalance(), 0);
  // A starting balance of 100000 less the 600 bought leaves 99400.
  EXPECT_EQ(config_.IpatLatestGendogaku, 100000 - 600);
  EXPECT_EQ(config_.IpatLatestKonyuKingaku, 600);
  EXPECT_EQ(config_.IpatLatestHaraimodoshiKingaku, 0);
  EXPECT_EQ(config_.IpatLatestKaishiKingaku, 100000);
  EXPECT_EQ(config_.IpatLatestUpdateTime, "12/16 18:00");
  EXPECT_EQ(config_.IpatLatestKanriDate, (DateTime{2026, 12, 17}));
}

// The first vote moves the purchase total to 600, because auto management is on and the query set
// the management date to today. With auto management off, or with the management date set to the
// day before, the next two votes leave the total at 600.
TEST_F(CentralVoteTest, AnAcceptedVoteMovesTheCentralPanelOnlyOnItsManagementDay) {
  config_.AutoZandakaKanri = true;
  ASSERT_EQ(Central().QueryBalance(), 0);
  std::vector<TohyoKekkaWork> results;
  auto lines = CentralLines(2, 3);
  ASSERT_EQ(Central().VoteCentral(Cleared(lines, 2, "20261216"), results), 0);
  EXPECT_EQ(config_.IpatLatestKonyuKingaku, 600);
  EXPECT_EQ(config_.IpatLatestGendogaku, 100000 - 600);

  config_.AutoZandakaKanri = false;
  ASSERT_EQ(Central().VoteCentral(Cleared(lines, 2, "20261216"), results), 0);
  EXPECT_EQ(config_.IpatLatestKonyuKingaku, 600);

  config_.AutoZandakaKanri = true;
  config_.IpatLatestKanriDate = {2026, 12, 15};
  ASSERT_EQ(Central().VoteCentral(Cleared(lines, 2, "20261216"), results), 0);
  EXPECT_EQ(config_.IpatLatestKonyuKingaku, 600);
}

// 70 lines give two blocks, of 50 and 20. The four panel fields after the vote must equal what a
// fresh balance query reports, and the purchasable count must have dropped.
TEST_F(CentralVoteTest, AfterAVoteOfSeveralBlocksThePanelShowsWhatABalanceQueryThenFinds) {
  config_.AutoZandakaKanri = true;
  ASSERT_EQ(Central().QueryBalance(), 0);
  const int count_before = config_.IpatLatestKonyuKanouKensu;
  std::vector<TohyoKekkaWork> results;
  auto lines = CentralLines(70, 3);  // two blocks
  ASSERT_EQ(Central().VoteCentral(Cleared(lines, 70, "20261216"), results), 0);
  ASSERT_EQ(results.size(), 2u);
  const std::array<int, 4> after_vote = {config_.IpatLatestKaishiKingaku, config_.IpatLatestKonyuKingaku,
                                         config_.IpatLatestGendogaku, config_.IpatLatestKonyuKanouKensu};
  EXPECT_LT(after_vote[3], count_before);
  ASSERT_EQ(Central().QueryBalance(), 0);
  EXPECT_EQ(after_vote, (std::array<int, 4>{config_.IpatLatestKaishiKingaku, config_.IpatLatestKonyuKingaku,
                                            config_.IpatLatestGendogaku, config_.IpatLatestKonyuKanouKensu}));
}

// With TohyoLog taken by a plain file, recording the first block fails. The vote returns
// kException before any block reaches the sandbox, so there are no results and no ledger.
TEST_F(CentralVoteTest, ABlockThatCannotBeRecordedFirstIsNeverSent) {
  WriteSandboxIni("[Sandbox]\nStartingBalance=10000000\n");
  // TohyoLog is a file, so neither a journal nor a vote log can be written.
  WriteFileBytes(dir_.Path("TohyoLog"), "in the way");
  std::vector<TohyoKekkaWork> results;
  auto lines = CentralLines(120);
  EXPECT_EQ(Central().VoteCentral(Cleared(lines, 120, "20261216"), results), result::kException);
  EXPECT_TRUE(results.empty());
  EXPECT_FALSE(std::filesystem::exists(Sandbox().LedgerPath()));  // nothing was bought
  EXPECT_TRUE(LogMentions("馬券ナビゲーション - 中央投票ログ出力"));
}

}  // namespace
}  // namespace turfline::testing
