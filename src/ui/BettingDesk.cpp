#include "ui/BettingDesk.h"

#include <QWidget>

namespace turfline {
namespace {

// The services' own forms belong to the main window, as the betting library expects its parent window.
BettingServicesDeps WithOwnerWindow(const BettingDeskServices& s) {
  BettingServicesDeps deps = s;
  if (s.parent != nullptr)
    deps.owner_window = static_cast<intptr_t>(s.parent->window()->winId());
  return deps;
}

}  // namespace

std::unique_ptr<TBettingDesk> TBettingDesk::Create(BettingDeskServices services) {
  std::unique_ptr<TBettingDesk> desk(new TBettingDesk(services));
  if (!desk->services_)
    return nullptr;
  return desk;
}

TBettingDesk::TBettingDesk(const BettingDeskServices& s)
    : account_dialog_({s.config, s.dialogs, s.store, s.protector}, s.parent),
      services_(TBettingServices::Create(WithOwnerWindow(s), account_dialog_)) {}

}  // namespace turfline
