#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/FormIpatNinshoCode.h"
#include "workstation/BettingServices.h"

// The desktop program's betting services: the workstation's (TBettingServices) with the IPAT account
// dialog as the window it asks in. Everything passed in must outlive the desk.
namespace turfline {

// The workstation's needs, then the account dialog's store and parent window.
struct BettingDeskServices : BettingServicesDeps {
  IUserValueStore& store;
  QWidget* parent = nullptr;
};

class TBettingDesk {
 public:
  // Null when the settings name no sandbox folder (Platform SandboxFolder).
  static std::unique_ptr<TBettingDesk> Create(BettingDeskServices services);

  TVoteDesk& vote_desk() { return services_->vote_desk(); }
  // "即PAT入金(&N)" and "楽天入金(&A)": the amount asked, then the deposit. -901 when the account or the
  // amount was cancelled.
  int Deposit(bool local) { return services_->Deposit(local); }
  // "楽天アカウント変更(&R)".
  void ChangeLocalAccount() { services_->ChangeLocalAccount(); }

 private:
  explicit TBettingDesk(const BettingDeskServices& services);

  TQtIpatAccountDialog account_dialog_;
  std::unique_ptr<TBettingServices> services_;
};

}  // namespace turfline
