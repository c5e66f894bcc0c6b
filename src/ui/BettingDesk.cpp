#include "ui/BettingDesk.h"

#include "foundation/Config.h"
#include "foundation/FileSystem.h"
#include "foundation/ResultCodes.h"

namespace turfline {

std::unique_ptr<TBettingDesk> TBettingDesk::Create(BettingDeskServices services) {
  std::string folder = services.config.ResolveFolder(services.config.SandboxFolder);
  if (folder.empty())
    return nullptr;
  return std::unique_ptr<TBettingDesk>(new TBettingDesk(std::move(services), std::move(folder)));
}

TBettingDesk::TBettingDesk(BettingDeskServices services, std::string folder)
    : s_(std::move(services)),
      payouts_(s_.reader),
      judge_(payouts_),
      sandbox_(std::move(folder), TSandboxBetting::Services{s_.fs, s_.clock, s_.protector, judge_}),
      vote_log_(JoinPath(s_.home, "TohyoLog"), s_.fs, s_.clock, s_.log),
      account_dialog_({s_.config, s_.dialogs, s_.store, s_.protector}, s_.parent),
      vote_desk_({s_.config, s_.log, s_.dialogs, s_.clock, sandbox_, sandbox_, vote_log_, account_dialog_}) {}

int TBettingDesk::Deposit(bool local) {
  // The central bridge asks for an account first; the amount is asked only when there is one.
  if (!local && s_.config.current_ipat_slot == 0 && !account_dialog_.Run())
    return result::kCancelled;
  const std::optional<int> amount = s_.ask_amount ? s_.ask_amount(local) : std::nullopt;
  if (!amount)
    return result::kCancelled;
  sandbox_.SetDepositAmount(*amount);
  return vote_desk_.Deposit(local);
}

}  // namespace turfline
