/*
 * Runs central votes, the balance query and the deposit through the IPAT library with the
 * settings' current account. VoteCentral checks the ticket limit and the account, trims the lines
 * to the limit and hands them to SendBlocks. SendBlocks first settles pending log entries, then
 * for each block opens a vote-log entry, sends the block and writes the log before going on. The
 * accepted amounts are summed and added to the account panel at the end, even when a block stops
 * the loop. The error log's dialogs are switched off for the whole send.
 */
#include "voting/IpatBridge.h"

#include <algorithm>
#include <climits>

#include "foundation/ResultCodes.h"

namespace turfline {
namespace {

// Error boxes stay off while blocks are sent, and come back however sending ends.
class BoxesOff {
 public:
  explicit BoxesOff(TErrorLog& log) : log_(log) { log_.SetShowDialogs(false); }
  // The destructor always switches dialogs on, not back to whatever setting was in force before.
  ~BoxesOff() { log_.SetShowDialogs(true); }
  BoxesOff(const BoxesOff&) = delete;
  BoxesOff& operator=(const BoxesOff&) = delete;

 private:
  TErrorLog& log_;
};

}  // namespace

std::string MakeIpatMask(int number) {
  return HorseSetText(number, 18, 18);
}

std::string BalanceErrorMessage(int code) {
  if (FiveDigitCode(code).substr(2, 3) == "807")
    return "暗証番号をご確認ください";
  return "投票口座残高を照会できませんでした";
}

int TIpatBridge::IpatVoteBlock(std::string_view inet_id, std::string_view subscriber_number,
                               std::string_view pin, std::string_view pars_number,
                               std::string_view ticket_text, int flag, TohyoKekkaWork& result) {
  // The record is reset before the call, so values the library leaves untouched read as zero,
  // which SendBlocks takes as nothing bought.
  result.values = {};
  result.status.clear();
  return s_.library.IPATBet(s_.owner_window, inet_id, subscriber_number, pin, pars_number, ticket_text, flag,
                            result.values, result.status);
}

bool TIpatBridge::EnsureAccount() {
  // When a slot is already in use, no dialog is shown. After OK the slot is read again, so a
  // dialog closed with OK but with no account chosen still fails.
  return s_.config.current_ipat_slot != 0 || (s_.account_dialog.Run() && s_.config.current_ipat_slot != 0);
}

int TIpatBridge::IpatGetBalance(int& purchase_limit, int& todays_purchases, int& todays_payouts,
                                int& purchasable_count, int& fifth_value) {
  if (!EnsureAccount())
    return result::kFailed;
  BusyCursor busy(s_.dialogs);
  const IpatAccount& a = s_.config.current_ipat_account;
  return s_.library.IPATDLLGetZandaka(s_.owner_window, a.inet_id, a.subscriber_number, a.pin, a.pars_number,
                                      purchase_limit, todays_purchases, todays_payouts, purchasable_count,
                                      fifth_value);
}

int TIpatBridge::IpatDeposit() {
  if (!EnsureAccount())
    return result::kFailed;
  BusyCursor busy(s_.dialogs);
  const IpatAccount& a = s_.config.current_ipat_account;
  return s_.library.IPATDLLSokuPatNyukin(s_.owner_window, a.inet_id, a.subscriber_number, a.pin,
                                         a.pars_number);
}

int TIpatBridge::SendIpatVote(const TVoteVerdict& verdict, std::vector<TohyoKekkaWork>& results) {
  results.clear();
  // Unlike VoteCentral, this path neither checks the ticket limit nor asks for an account.
  if (!verdict.MaySend() || verdict.plan().IsLocal())
    return result::kFailed;
  const VotePlan& plan = verdict.plan();
  return SendBlocks(plan.tickets, plan.race_date, results);
}

int TIpatBridge::SendBlocks(std::span<const std::string> lines, std::string_view race_date,
                            std::vector<TohyoKekkaWork>& results) {
  BoxesOff boxes_off(s_.log);
  results.clear();
  // Blocks an earlier vote left unknown are settled first, so every log is whole before it grows.
  if (int code = s_.vote_log.SettlePending())
    return code;
  // There is one slot per possible block; the vector is cut down to the blocks actually sent at
  // the end.
  results.assign(kCentralBlocks, TohyoKekkaWork{});
  int64_t accepted_total = 0;
  int purchasable_count = 0;  // as the service reports it after the last block it bought
  int outcome = result::kOk;
  size_t sent = 0;
  for (int b = 0; b < kCentralBlocks; ++b) {
    const std::string block = BlockText(lines, b);
    // Block 0 is sent even when empty; a later empty block ends the send. Example: with 120 lines,
    // blocks 0 to 2 carry 50, 50 and 20 lines, and block 3 is empty and stops the loop.
    if (b > 0 && block.empty())
      break;
    // The account is read again from the settings for each block.
    const IpatAccount account = s_.config.current_ipat_account;
    if (!s_.vote_log.BeginIpatBlock(b, lines, race_date, account.inet_id, s_.config.current_ipat_slot)) {
      outcome = result::kException;
      break;
    }
    TohyoKekkaWork& record = results[b];
    record.result = IpatVoteBlock(account.inet_id, account.subscriber_number, account.pin,
                                  account.pars_number, block, 0, record);
    // The failing block also counts as sent, so results keeps its record.
    sent = b + 1;
    // values[0] is the amount accepted; zero means nothing was bought. The log entry opened for
    // the block is dropped, and a library code of 0 becomes kFailed so the caller never sees
    // success.
    if (record.values[0] == 0) {
      s_.vote_log.DropBlock();
      s_.log.LogError(record.result, "馬券ナビゲーション - IPAT投票", "", "");
      outcome = record.result != 0 ? record.result : result::kFailed;
      break;
    }
    accepted_total += record.values[0];
    // Only the count reported after the last block bought is kept.
    purchasable_count = record.values[1];
    // The next block goes out only once this one is on the disk.
    if (!s_.vote_log.WriteIpatVoteLog(record, b, lines, race_date, account.inet_id,
                                      s_.config.current_ipat_slot)) {
      outcome = result::kException;
      break;
    }
  }
  results.resize(sent);
  // This runs after a failure too, so the blocks bought before the stop still reach the panel.
  AddToPanel(accepted_total, purchasable_count);
  return outcome;
}

void TIpatBridge::AddToPanel(int64_t accepted, int purchasable_count) {
  TConfig& c = s_.config;
  // The panel changes only when automatic tracking is on and its last check falls on the current
  // racing day.
  if (accepted <= 0 || !c.AutoZandakaKanri || DateOnly(c.IpatLatestKanriDate) != RacingDay(s_.clock.Now()))
    return;
  // Sums are done in 64 bits and clamped to int: a limit of 1000 less 3000 accepted gives -2000,
  // and an overflow stops at INT_MIN or INT_MAX instead of wrapping.
  auto clamp = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
  c.IpatLatestKonyuKingaku = clamp(int64_t{c.IpatLatestKonyuKingaku} + accepted);
  c.IpatLatestGendogaku = clamp(int64_t{c.IpatLatestGendogaku} - accepted);
  c.IpatLatestKonyuKanouKensu = purchasable_count;
  c.IpatLatestUpdateTime = FormatMonthDayTime(s_.clock.Now());
  c.SaveSettings();
}

int TIpatBridge::VoteCentral(const TVoteVerdict& verdict, std::vector<TohyoKekkaWork>& results) {
  results.clear();
  if (!verdict.MaySend() || verdict.plan().IsLocal())
    return result::kFailed;
  const VotePlan& plan = verdict.plan();
  // bet_count is checked against the limit, and the lines are then cut to the same limit, so 3000
  // lines would keep only the first 2700.
  if (plan.bet_count > kCentralTicketLimit) {
    s_.dialogs.Show(DialogKind::kWarning, TicketLimitMessage(kCentralTicketLimit), DialogButtons::kOk);
    return result::kFailed;
  }
  // kCancelled separates a cancelled account dialog from the other failures.
  if (!EnsureAccount())
    return result::kCancelled;
  BusyCursor busy(s_.dialogs);
  const std::span<const std::string> lines = plan.tickets;
  return SendBlocks(lines.subspan(0, std::min<size_t>(lines.size(), kCentralTicketLimit)), plan.race_date,
                    results);
}

int TIpatBridge::QueryBalance() {
  s_.log.AddInfo("馬券ナビゲーション", "「残高照会」ボタン");
  int limit = 0, purchases = 0, payouts = 0, count = 0, fifth = 0;
  const int code = IpatGetBalance(limit, purchases, payouts, count, fifth);
  // The arguments are reordered for the settings, and the fifth value is not recorded.
  if (code == 0)
    s_.config.RecordIpatBalance(purchases, payouts, limit, count);
  else
    s_.dialogs.Show(DialogKind::kError, BalanceErrorMessage(code), DialogButtons::kOk);
  return code;
}

}  // namespace turfline
