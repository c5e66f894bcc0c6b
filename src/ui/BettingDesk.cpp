#include "ui/BettingDesk.h"

namespace turfline {

std::unique_ptr<TBettingDesk> TBettingDesk::Create(BettingDeskServices services) {
  std::unique_ptr<TBettingDesk> desk(new TBettingDesk(services));
  if (!desk->services_)
    return nullptr;
  return desk;
}

TBettingDesk::TBettingDesk(const BettingDeskServices& s)
    : account_dialog_({s.config, s.dialogs, s.store, s.protector}, s.parent),
      services_(TBettingServices::Create(s, account_dialog_)) {}

}  // namespace turfline
