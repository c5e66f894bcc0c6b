#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "platform/DataLink.h"
#include "voting/VoteLog.h"
#include "voting/VoteResult.h"
#include "voting/VoteSafety.h"

// Local betting through the local link's betting operations: the login routine (the parent window set,
// one retry after -202),
// votes in blocks of 50 local ticket lines with the session record and the logout rule, the automatic
// panel update, balance, deposit and the account change. The service keeps the account itself, so the
// account, password and PIN passed are empty. All objects passed in must outlive the bridge.
namespace turfline {

inline constexpr int kLocalBlocks = kLocalTicketLimit / kLinesPerBlock;  // 60

// 24 characters of "0" with "1" at number (1–16); any other number gives all "0".
std::string MakeNarMask(int number);

class TLocalBridge {
 public:
  struct Services {
    TConfig& config;
    TErrorLog& log;
    IUserDialogs& dialogs;
    ILocalBetting& betting;
    TVoteLogWriter& vote_log;
    const IClock& clock;
    intptr_t owner_window = 0;  // the parent of the service's own forms (the main window)
  };

  explicit TLocalBridge(Services services) : s_(services) {}

  // Login, and on -202 logout and login once more; the last login's code.
  int Login();
  // Sends the verdict's lines in up to 60 blocks, as SendIpatVote does for central races.
  int SendRakutenVote(const TVoteVerdict& verdict, std::vector<TohyoKekkaWork>& results);
  // The local vote of the verdict from its limit check on: -900 after the limit warning or for a verdict
  // that may not be sent.
  int VoteLocal(const TVoteVerdict& verdict, std::vector<TohyoKekkaWork>& results);
  // Login, balance query, logout; the query's code and values.
  int GetBalance(int& purchase_limit, int& todays_purchases, int& todays_payouts, int& purchasable_count);
  // The "口座残高取得" button for a local race.
  int QueryBalance();
  // "楽天入金(&A)": login, deposit, logout.
  int Deposit();
  // "楽天アカウント変更(&R)": the service's own account form.
  void ChangeAccount();

  bool logged_in() const { return session_.logged_in; }

 private:
  struct Session {
    bool logged_in = false;
    std::string account, password, pin;
  };

  // One block: the vote, the error line of a refused vote, the automatic panel update.
  int VoteBlock(std::string_view ticket_text, TohyoKekkaWork& result);
  int SendBlocks(std::span<const std::string> lines, std::string_view race_date,
                 std::vector<TohyoKekkaWork>& results);

  Services s_;
  Session session_;
  // The service keeps the account; these stay empty.
  std::string account_, password_, pin_;
};

}  // namespace turfline
