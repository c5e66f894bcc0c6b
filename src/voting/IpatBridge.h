#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "platform/IpatLibrary.h"
#include "voting/VoteLog.h"
#include "voting/VoteResult.h"
#include "voting/VoteSafety.h"

// The central betting bridge: votes in blocks of 50 ticket lines through the IPAT library, the balance
// query and the instant deposit, always with the account in use of the settings. Every block the library
// accepted is in the vote log, synced, before the next block is sent. All objects passed in must
// outlive the bridge; one vote at a time.
namespace turfline {

inline constexpr int kCentralBlocks = kCentralTicketLimit / kLinesPerBlock;  // 54

// The account dialog; true when it was closed with OK.
class IIpatAccountDialog {
 public:
  virtual ~IIpatAccountDialog() = default;
  virtual bool Run() = 0;
};

// 18 characters of "0" with "1" at number (1–18); any other number gives all "0".
std::string MakeIpatMask(int number);

// The message of a failed balance query: a code whose last three of five digits are "807" asks for the PIN.
std::string BalanceErrorMessage(int code);

class TIpatBridge {
 public:
  struct Services {
    TConfig& config;
    TErrorLog& log;
    IUserDialogs& dialogs;
    IIpatLibrary& library;
    TVoteLogWriter& vote_log;
    IIpatAccountDialog& account_dialog;
    const IClock& clock;
    intptr_t owner_window = 0;
  };

  explicit TIpatBridge(Services services) : s_(services) {}

  // -900 without calling the library when no account is in use and the dialog is not closed with OK.
  int IpatGetBalance(int& purchase_limit, int& todays_purchases, int& todays_payouts, int& purchasable_count,
                     int& fifth_value);
  int IpatDeposit();

  // Sends the verdict's ticket lines (empty slots skipped at the end) in up to 54 blocks; results gets a
  // record per block sent. Stops at the first block that bought nothing, or whose vote log could not be
  // written. Answers 0 when every block sent was bought, else the code that stopped it; -900 without
  // sending when the verdict may not be sent.
  int SendIpatVote(const TVoteVerdict& verdict, std::vector<TohyoKekkaWork>& results);
  // The central vote of the verdict from its limit check on (the plan's combinations against 2700).
  // -900 after the limit warning or for a verdict that may not be sent, -901 when the account dialog was
  // cancelled, else SendIpatVote's answer.
  int VoteCentral(const TVoteVerdict& verdict, std::vector<TohyoKekkaWork>& results);
  // The "口座残高取得" button for a central race: records the balance, or shows why it failed.
  int QueryBalance();

 private:
  int IpatVoteBlock(std::string_view inet_id, std::string_view subscriber_number, std::string_view pin,
                    std::string_view pars_number, std::string_view ticket_text, int flag,
                    TohyoKekkaWork& result);
  int SendBlocks(std::span<const std::string> lines, std::string_view race_date,
                 std::vector<TohyoKekkaWork>& results);
  bool EnsureAccount();
  // A vote's purchase on the account panel: the amount bought, and the purchasable count the service
  // reported after it.
  void AddToPanel(int64_t accepted, int purchasable_count);

  Services s_;
};

}  // namespace turfline
