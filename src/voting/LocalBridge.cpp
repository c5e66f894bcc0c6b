/*
 * Runs local-race votes, the balance query and the deposit through the betting library, logging in
 * with the bridge's account, password and PIN. SendBlocks follows the central path: it settles
 * pending logs, then for each block logs in, opens a log entry, votes and writes the log. It also
 * tracks a session, keeping the login after a block when the code allows it and logging out
 * otherwise. It logs out first when the credentials differ from the session's. The balance query
 * and the deposit always log out afterwards.
 */
#include "voting/LocalBridge.h"

#include <algorithm>

#include "foundation/ResultCodes.h"
#include "voting/IpatBridge.h"

namespace turfline {
namespace {

// The logout rule: a code whose five-digit form has "8" in third place keeps the login.
bool KeepsLogin(int code) {
  // A zero code keeps the login, and so does a code whose five-digit form reads "xx8xx". A form
  // such as "xx3xx" logs out.
  if (code == 0)
    return true;
  return FiveDigitCode(code)[2] == '8';
}

}  // namespace

std::string MakeNarMask(int number) {
  return HorseSetText(number, 24, 16);
}

int TLocalBridge::Login() {
  s_.betting.SetParentWindow(s_.owner_window);
  int code = s_.betting.BettingLogin(account_, password_);
  // Only -202 is retried, once and after a logout; the second answer is returned whatever it is.
  if (code == -202) {
    s_.betting.BettingLogout();
    code = s_.betting.BettingLogin(account_, password_);
  }
  return code;
}

int TLocalBridge::VoteBlock(std::string_view ticket_text, TohyoKekkaWork& result) {
  result.values = {};
  result.status.clear();
  // The library fills values 0, 1 and 3; values[2] stays zero from the reset.
  const int code = s_.betting.LocalVote(pin_, ticket_text, 0, result.values[0], result.values[1],
                                        result.values[3], result.status);
  if (code != 0)
    s_.log.AddLine("楽天投票エラー エラーコード=" + std::to_string(code));
  TConfig& c = s_.config;
  // The purchase reaches the panel only with automatic tracking on and when the panel's date is
  // today's calendar date.
  if (result.values[0] > 0 && c.AutoZandakaKanri &&
      DateOnly(s_.clock.Now()) == DateOnly(c.NARLatestKanriDate))
    c.AddNarPurchase(result.values[0], result.values[3], result.values[1]);
  return code;
}

int TLocalBridge::SendRakutenVote(const TVoteVerdict& verdict, std::vector<TohyoKekkaWork>& results) {
  results.clear();
  if (!verdict.MaySend() || !verdict.plan().IsLocal())
    return result::kFailed;
  const VotePlan& plan = verdict.plan();
  return SendBlocks(plan.tickets, plan.race_date, results);
}

int TLocalBridge::SendBlocks(std::span<const std::string> lines, std::string_view race_date,
                             std::vector<TohyoKekkaWork>& results) {
  results.clear();
  // Blocks an earlier vote left unknown are settled first, so every log is whole before it grows.
  if (int code = s_.vote_log.SettlePending())
    return code;
  results.assign(kLocalBlocks, TohyoKekkaWork{});
  size_t sent = 0;
  int outcome = result::kOk;
  for (int b = 0; b < kLocalBlocks; ++b) {
    const std::string block = BlockText(lines, b);
    if (b > 0 && block.empty())
      break;
    // If the account, password or PIN changed since the session began, the old session is logged
    // out before Login runs.
    if (session_.logged_in &&
        (session_.account != account_ || session_.password != password_ || session_.pin != pin_)) {
      session_.logged_in = false;
      s_.betting.BettingLogout();
    }
    // Login is called for every block, even while the session is logged in.
    if (int code = Login()) {
      s_.log.LogError(code, "馬券ナビゲーション - 楽天ログイン", "", "");
      outcome = code;
      break;
    }
    if (!s_.vote_log.BeginRakutenBlock(b, race_date, lines)) {
      outcome = result::kException;
      break;
    }
    TohyoKekkaWork& record = results[b];
    record.result = VoteBlock(block, record);
    sent = b + 1;
    // The session takes the current credentials only after a vote whose code keeps the login.
    if (KeepsLogin(record.result)) {
      session_ = {true, account_, password_, pin_};
    } else {
      session_.logged_in = false;
      s_.betting.BettingLogout();
    }
    if (record.values[0] == 0) {
      s_.vote_log.DropBlock();
      s_.log.LogError(record.result, "馬券ナビゲーション - 楽天投票", "", "");
      // Nothing bought: the opened log entry is dropped, and a code of 0 becomes kFailed.
      outcome = record.result != 0 ? record.result : result::kFailed;
      break;
    }
    // The next block goes out only once this one is on the disk.
    if (!s_.vote_log.WriteRakutenVoteLog(record, b, race_date, lines)) {
      outcome = result::kException;
      break;
    }
  }
  results.resize(sent);
  return outcome;
}

int TLocalBridge::VoteLocal(const TVoteVerdict& verdict, std::vector<TohyoKekkaWork>& results) {
  results.clear();
  if (!verdict.MaySend() || !verdict.plan().IsLocal())
    return result::kFailed;
  const VotePlan& plan = verdict.plan();
  if (plan.bet_count > kLocalTicketLimit) {
    s_.dialogs.Show(DialogKind::kWarning, TicketLimitMessage(kLocalTicketLimit), DialogButtons::kOk);
    return result::kFailed;
  }
  BusyCursor busy(s_.dialogs);
  const std::span<const std::string> lines = plan.tickets;
  return SendBlocks(lines.subspan(0, std::min<size_t>(lines.size(), kLocalTicketLimit)), plan.race_date,
                    results);
}

int TLocalBridge::GetBalance(int& purchase_limit, int& todays_purchases, int& todays_payouts,
                             int& purchasable_count) {
  // Login's code is ignored, so a failed login shows up as the balance call's own failure.
  Login();
  const int code =
      s_.betting.LocalBalance(purchase_limit, todays_purchases, todays_payouts, purchasable_count, pin_);
  s_.betting.BettingLogout();
  // The session is marked logged out, so the next vote logs in again.
  session_.logged_in = false;
  return code;
}

int TLocalBridge::QueryBalance() {
  s_.log.AddInfo("馬券ナビゲーション", "「残高照会」ボタン");
  int limit = 0, purchases = 0, payouts = 0, count = 0;
  const int code = GetBalance(limit, purchases, payouts, count);
  if (code == 0)
    s_.config.RecordNarBalance(purchases, payouts, limit, count);
  else
    s_.dialogs.Show(DialogKind::kError, BalanceErrorMessage(code), DialogButtons::kOk);
  return code;
}

int TLocalBridge::Deposit() {
  Login();
  const int code = s_.betting.LocalDeposit();
  s_.betting.BettingLogout();
  session_.logged_in = false;
  return code;
}

void TLocalBridge::ChangeAccount() {
  s_.betting.SetParentWindow(s_.owner_window);
  // This uses the same -202 retry as Login, with fixed arguments. The answer is not returned, and
  // the session is left untouched.
  if (s_.betting.BettingLogin("show", "form") == -202) {
    s_.betting.BettingLogout();
    s_.betting.BettingLogin("show", "form");
  }
}

}  // namespace turfline
