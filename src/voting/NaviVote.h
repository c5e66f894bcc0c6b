#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "betting/NaviList.h"
#include "foundation/DateTime.h"
#include "voting/IpatBridge.h"
#include "voting/LocalBridge.h"

// The bet navigator's vote without its widgets: the race it votes on, the common checks of its 投票
// button, the central or local vote through the bridges, the balance and deposit of either account and
// the account panel's values. The desk keeps both bridges, so the local session lives from vote to vote.
// All services must outlive the desk; one operation at a time.
namespace turfline {

// The race information the navigator copies from the card. A date of year 0 is no date.
struct BakenNaviRaceInfo {
  DateTime date;
  std::string course;
  int race_number = 0;
  std::string odds_status;
  int race_index = -1;
  std::string post_time;  // "hhmm"; empty when unknown

  bool IsLocal() const { return course > "10"; }
};

// The outcome of the common vote checks: passed, or where the refusal sends the focus (the grid, with
// the row whose amount cell is selected, or -1).
struct NaviVoteCheck {
  bool passed = false;
  NaviFocus focus = NaviFocus::kNone;
  int amount_row = -1;
};

// The common checks of the 投票 button in their order (past race day, deadline passed, no money, no
// combination, race information incomplete, a ticked row without an amount); the first failure shows
// its warning.
NaviVoteCheck CheckNaviVote(const BakenNaviRaceInfo& race, const TNaviList& list, const DateTime& now,
                            IUserDialogs& dialogs, TErrorLog& log);

// The five values of an account panel and its caption ("投票口座情報 (mm/dd hh:nn)" after a query).
struct AccountPanelValues {
  int64_t start_balance = 0;
  int64_t purchased_today = 0;
  int64_t paid_today = 0;
  int64_t purchase_limit = 0;
  int64_t purchasable_count = 0;
  std::string caption;
};
AccountPanelValues AccountPanelOf(const TConfig& config, bool local);

class TVoteDesk {
 public:
  struct Services {
    TConfig& config;
    TErrorLog& log;
    IUserDialogs& dialogs;
    const IClock& clock;
    IIpatLibrary& ipat;
    ILocalBetting& local;
    TVoteLogWriter& vote_log;
    IIpatAccountDialog& account_dialog;
    ISafetyFigures& figures;
    intptr_t owner_window = 0;
  };

  struct VoteOutcome {
    int code = 0;       // 0 when every block sent was bought
    bool sent = false;  // at least one block reached the service
    int64_t accepted = 0;
    int refused_lines = 0;  // ticket lines the service refused inside blocks it accepted
    NaviFocus focus = NaviFocus::kNone;
    std::vector<TohyoKekkaWork> results;
  };

  explicit TVoteDesk(Services services);

  // After the common checks passed: the plan of the ticked rows (merged into 流し tickets with merge)
  // judged by CheckVotePlan against the day's figures. None after the tickets' warning (focus: where it
  // sends the focus).
  std::optional<TVoteVerdict> Check(const BakenNaviRaceInfo& race, const TNaviList& list, bool merge,
                                    NaviFocus& focus);
  // The confirmation of the verdict (always asked with SafetyConfirm); whether it may now be sent.
  bool Confirm(TVoteVerdict& verdict, IVoteConfirmation& confirmation);
  // The central or local vote of a verdict that may be sent, by the race's course code.
  VoteOutcome Vote(const TVoteVerdict& verdict);
  // "口座残高取得" for the race's kind: 0, or the query's code after its error box.
  int QueryBalance(bool local);
  // "即PAT入金(&N)" and "楽天入金(&A)".
  int Deposit(bool local);
  // "楽天アカウント変更(&R)".
  void ChangeLocalAccount();

 private:
  Services s_;
  TIpatBridge ipat_;
  TLocalBridge local_;
};

}  // namespace turfline
