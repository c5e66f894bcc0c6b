/*
 * Runs the local vote path through TLocalBridge, against either the fixture's sandbox or
 * ScriptedLocalBetting, which records its calls and replays scripted login and vote codes. The
 * tests cover the NAR mask, blocks of 50, the 3000-bet limit, which refused codes keep the login,
 * and the single login retry after -202. They also cover when the balance panel follows a vote,
 * balance and deposit, and that the owner window is set before each login while the busy cursor is
 * cleared on every exit.
 */
#include <gtest/gtest.h>

#include "VotingFixture.h"
#include "foundation/ResultCodes.h"
#include "voting/LocalBridge.h"

namespace turfline::testing {
namespace {

using LocalVoteTest = VotingFixture;

// Counts the calls and answers from scripts, for the login and logout rules; the calls in order, with
// the parent window each login and form saw.
class ScriptedLocalBetting final : public ILocalBetting {
 public:
  // Records the handle so each later login call is tagged with the parent in force at that moment.
  void SetParentWindow(intptr_t handle) override { parent = handle; }
  int BettingLogin(std::string_view account, std::string_view) override {
    ++logins;
    // The account "show" marks the account form and is recorded as form@; any other account is
    // recorded as a plain login.
    calls.push_back((account == "show" ? "form@" : "login@") + std::to_string(parent));
    return Next(login_codes);
  }
  int BettingLogout() override {
    ++logouts;
    calls.push_back("logout");
    return 0;
  }
  int LocalVote(std::string_view, std::string_view text, int, int& accepted, int& count, int& limit,
                std::string& status) override {
    ++votes;
    if (throw_on_vote)
      throw std::runtime_error("the service's control failed");
    // With no scripted code left, the vote succeeds. On success the fake treats the text as
    // 90-character lines: 4 lines are 360 characters, giving 400 accepted, one '0' per line, a
    // count of 7 and a limit of 12345.
    int code = Next(vote_codes);
    if (code == 0) {
      accepted = static_cast<int>(text.size() / 90) * 100;
      count = 7;
      limit = 12345;
      status.assign(text.size() / 90, '0');
    }
    return code;
  }
  int LocalBalance(int&, int&, int&, int&, std::string_view) override { return 0; }
  int LocalDeposit() override { return 0; }

  std::vector<int> login_codes, vote_codes;
  int logins = 0, logouts = 0, votes = 0;
  bool throw_on_vote = false;
  intptr_t parent = 0;
  std::vector<std::string> calls;

 private:
  // Pops the front code; an empty script answers 0, so only the listed calls fail.
  static int Next(std::vector<int>& codes) {
    if (codes.empty())
      return 0;
    int code = codes.front();
    codes.erase(codes.begin());
    return code;
  }
};

// 16 sets character 16 of 24, while 0, 17, 18 and 25 all give 24 zeros.
TEST(NarTicketLineTest, Masks) {
  EXPECT_EQ(MakeNarMask(16), std::string(15, '0') + "1" + std::string(8, '0'));
  for (int n : {0, 17, 18, 25})
    EXPECT_EQ(MakeNarMask(n), std::string(24, '0')) << n;
}

// 3000 lines in 60 results is 50 lines per block, each line logged. A declared count of 3001 is
// then refused with a warning.
TEST_F(LocalVoteTest, SixtyBlocksGoOutAnd3001BetsAreRefused) {
  WriteSandboxIni("[Sandbox]\nStartingBalance=10000000\n");
  std::vector<TohyoKekkaWork> results;
  auto lines = LocalLines(3000);
  EXPECT_EQ(Local().VoteLocal(Cleared(lines, 3000, "20261216"), results), 0);
  EXPECT_EQ(results.size(), 60u);
  EXPECT_EQ(LogLines(LogFiles().at(0)).size(), 3000u);
  EXPECT_EQ(LogLines(LogFiles().at(0))[0].substr(0, 12), "XRAKULOG001,");

  EXPECT_EQ(Local().VoteLocal(Cleared(lines, 3001, "20261216"), results), result::kFailed);
  EXPECT_EQ(dialogs_.shown().at(0).text, "3000点を超える投票はできません");
}

TEST_F(LocalVoteTest, TheLogoutRuleReadsTheThirdDigit) {
  // In these cases, the codes that keep the login (-812 and -80800) have 8 as their hundreds
  // digit. -1205 and -501 do not, and they log out once.
  const struct {
    int code;
    bool keeps_login;
  } cases[] = {{-812, true}, {-1205, false}, {-501, false}, {-80800, true}};
  for (const auto& c : cases) {
    ScriptedLocalBetting betting;
    betting.vote_codes = {c.code};
    TLocalBridge bridge({config_, log_, dialogs_, betting, vote_log_, clock_});
    std::vector<TohyoKekkaWork> results;
    // 80 lines make two blocks, so a refused first block shows that the second is never sent.
    auto lines = LocalLines(80);
    EXPECT_EQ(bridge.SendRakutenVote(Cleared(lines, -1, "20261216"), results), c.code);
    EXPECT_EQ(bridge.logged_in(), c.keeps_login) << c.code;
    EXPECT_EQ(betting.logouts, c.keeps_login ? 0 : 1) << c.code;
    EXPECT_EQ(betting.votes, 1);  // nothing bought: the second block is not sent
    EXPECT_TRUE(LogMentions("楽天投票エラー エラーコード=" + std::to_string(c.code)));
    EXPECT_TRUE(LogMentions("馬券ナビゲーション - 楽天投票"));
  }
}

TEST_F(LocalVoteTest, LoginIsRetriedOnceAfter202) {
  ScriptedLocalBetting betting;
  // With both logins refused, there is one retry, then a single logout and no vote, and the error
  // is only logged.
  betting.login_codes = {-202, -202};
  TLocalBridge bridge({config_, log_, dialogs_, betting, vote_log_, clock_});
  std::vector<TohyoKekkaWork> results;
  auto lines = LocalLines(3);
  EXPECT_EQ(bridge.SendRakutenVote(Cleared(lines, -1, "20261216"), results), -202);
  EXPECT_EQ(betting.logins, 2);
  EXPECT_EQ(betting.logouts, 1);
  EXPECT_EQ(betting.votes, 0);
  EXPECT_TRUE(LogMentions("馬券ナビゲーション - 楽天ログイン"));
  EXPECT_TRUE(dialogs_.shown().empty());

  // In the second round the retry succeeds and the vote goes out; votes is not reset, but it was
  // still 0.
  betting.login_codes = {-202, 0};
  betting.logins = betting.logouts = 0;
  EXPECT_EQ(bridge.SendRakutenVote(Cleared(lines, -1, "20261216"), results), 0);
  EXPECT_EQ(betting.logins, 2);
  EXPECT_EQ(betting.votes, 1);
}

TEST_F(LocalVoteTest, ThePanelFollowsAVoteOnlyWhenManagedToday) {
  ScriptedLocalBetting betting;
  TLocalBridge bridge({config_, log_, dialogs_, betting, vote_log_, clock_});
  std::vector<TohyoKekkaWork> results;
  auto lines = LocalLines(4);
  const struct {
    bool auto_managed;
    DateTime managed;
    int purchases_after;
  } cases[] = {
      {true, {2026, 12, 16}, 1000 + 400}, {false, {2026, 12, 16}, 1000}, {true, {2026, 12, 15}, 1000}};
  for (const auto& c : cases) {
    config_.AutoZandakaKanri = c.auto_managed;
    config_.NARLatestKanriDate = c.managed;
    config_.NARLatestKonyuKingaku = 1000;
    config_.NARLatestGendogaku = 50000;
    ASSERT_EQ(bridge.SendRakutenVote(Cleared(lines, -1, "20261216"), results), 0);
    EXPECT_EQ(config_.NARLatestKonyuKingaku, c.purchases_after);
    EXPECT_EQ(config_.NARLatestGendogaku, c.purchases_after == 1000 ? 50000 : 12345);
  }
}

TEST_F(LocalVoteTest, BalanceAndDepositLogInAndOut) {
  WriteSandboxIni("[Sandbox]\nStartingBalance=30000\nDepositAmount=5000\n");
  // The sandbox's starting balance of 30000 becomes the panel limit, dated today.
  ASSERT_EQ(Local().QueryBalance(), 0);
  EXPECT_EQ(config_.NARLatestGendogaku, 30000);
  EXPECT_EQ(config_.NARLatestKanriDate, (DateTime{2026, 12, 16}));
  TLocalBridge bridge = Local();
  // Deposit logs in and out again, and the sandbox's 5000 brings the limit to 35000.
  EXPECT_EQ(bridge.Deposit(), 0);
  EXPECT_FALSE(bridge.logged_in());
  int limit = 0, purchases = 0, payouts = 0, count = 0;
  EXPECT_EQ(bridge.GetBalance(limit, purchases, payouts, count), 0);
  EXPECT_EQ(limit, 35000);
  // The account form changes nothing of the sandbox's login.
  bridge.ChangeAccount();
  int accepted = 0;
  std::string status;
  // The sandbox is still logged out, so a direct vote is refused with kNotLoggedIn.
  EXPECT_EQ(Sandbox().LocalVote("", LocalLines(1)[0], 0, accepted, count, limit, status),
            sandbox::kNotLoggedIn);
}

// The service's forms belong to the main window: the parent is set before every login, also the
// account form's and the balance's; and the hourglass goes however the vote ends.
TEST_F(LocalVoteTest, TheParentWindowComesBeforeEveryLoginAndTheCursorAlwaysReturns) {
  ScriptedLocalBetting betting;
  betting.login_codes = {-202};
  // The last argument is the owner window handle, which the service receives as the parent.
  TLocalBridge bridge({config_, log_, dialogs_, betting, vote_log_, clock_, /*owner_window=*/4242});
  std::vector<TohyoKekkaWork> results;
  auto lines = LocalLines(3);
  EXPECT_EQ(bridge.VoteLocal(Cleared(lines, 3, "20261216"), results), 0);
  bridge.ChangeAccount();
  int limit = 0, purchases = 0, payouts = 0, count = 0;
  bridge.GetBalance(limit, purchases, payouts, count);
  // The first login is refused with -202 and logged out, then the retry succeeds. The accepted
  // vote leaves the login open, so no logout follows it. ChangeAccount then opens the form, and
  // GetBalance logs in and out.
  EXPECT_EQ(betting.calls, (std::vector<std::string>{"login@4242", "logout", "login@4242", "form@4242",
                                                     "login@4242", "logout"}));
  EXPECT_FALSE(dialogs_.busy());

  const struct {
    const char* name;
    bool throws;
    std::vector<int> vote_codes;
  } cases[] = {{"accepted", false, {}}, {"refused", false, {-1205}}, {"the control throws", true, {}}};
  // The vote ends three ways: accepted, refused with -1205, or with the fake throwing. The cursor
  // must be cleared in all three.
  for (const auto& c : cases) {
    betting.throw_on_vote = c.throws;
    betting.vote_codes = c.vote_codes;
    try {
      bridge.VoteLocal(Cleared(lines, 3, "20261216"), results);
    } catch (const std::runtime_error&) {
      EXPECT_TRUE(c.throws) << c.name;
    }
    EXPECT_FALSE(dialogs_.busy()) << c.name;
  }
}

}  // namespace
}  // namespace turfline::testing
