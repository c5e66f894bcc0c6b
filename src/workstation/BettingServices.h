#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "history/HistoryJudge.h"
#include "history/PaperJudge.h"
#include "platform/BettingRecord.h"
#include "platform/SandboxBetting.h"
#include "voting/NaviVote.h"
#include "workstation/SafetyFigures.h"

// The workstation's betting services: the sandbox betting service over the database's payouts, the vote
// log, the day's figures of the safety checks and the vote desk that the navigator's vote and the account
// actions use. The sandbox stands in for the services' own forms: the amount of a deposit is asked through
// ask_amount. Everything passed in must outlive the services.
namespace turfline {

struct BettingServicesDeps {
  std::string home;  // the program folder (TohyoLog)
  IFileSystem& fs;
  const IClock& clock;
  TConfig& config;
  TErrorLog& log;
  IUserDialogs& dialogs;
  TReadStructure& reader;
  ITextProtector& protector;
  // The amount of a deposit in yen; nullopt when the user cancelled.
  std::function<std::optional<int>(bool local)> ask_amount;
  // The window the services' own forms belong to (the main window's handle), 0 for none.
  intptr_t owner_window = 0;
};

class TBettingServices {
 public:
  // Null when the settings name no sandbox folder (Platform SandboxFolder). account_dialog: where the
  // central service asks for an IPAT account.
  static std::unique_ptr<TBettingServices> Create(BettingServicesDeps deps,
                                                  IIpatAccountDialog& account_dialog);

  TVoteDesk& vote_desk() { return vote_desk_; }
  // "即PAT入金(&N)" and "楽天入金(&A)": the amount asked, then the deposit. -901 when the account or the
  // amount was cancelled.
  int Deposit(bool local);
  // "楽天アカウント変更(&R)": the service's own form (the sandbox has none to show).
  void ChangeLocalAccount() { vote_desk_.ChangeLocalAccount(); }

 private:
  TBettingServices(BettingServicesDeps deps, IIpatAccountDialog& account_dialog, std::string folder);

  BettingServicesDeps d_;
  IIpatAccountDialog& account_dialog_;
  TDatabasePayouts payouts_;
  TPaperJudge judge_;
  TSandboxBetting sandbox_;
  TSandboxRecord record_;
  TVoteLogWriter vote_log_;
  TSafetyFigures figures_;
  TVoteDesk vote_desk_;
};

}  // namespace turfline
