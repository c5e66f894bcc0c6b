/*
 * Creates the workstation's betting services only when a sandbox folder resolves, then wires them
 * in member order. The order runs payouts, the judge over them, the sandbox, its record, the vote
 * log writing into that record, the figures and the vote desk, which gets the sandbox twice.
 */
#include "workstation/BettingServices.h"

#include "foundation/Config.h"
#include "foundation/FileSystem.h"
#include "foundation/ResultCodes.h"

namespace turfline {

// An empty resolved folder gives null rather than services without a sandbox.
std::unique_ptr<TBettingServices> TBettingServices::Create(BettingServicesDeps deps,
                                                           IIpatAccountDialog& account_dialog) {
  std::string folder = deps.config.ResolveFolder(deps.config.SandboxFolder);
  if (folder.empty())
    return nullptr;
  return std::unique_ptr<TBettingServices>(
      new TBettingServices(std::move(deps), account_dialog, std::move(folder)));
}

TBettingServices::TBettingServices(BettingServicesDeps deps, IIpatAccountDialog& account_dialog,
                                   std::string folder)
    : d_(std::move(deps)),
      account_dialog_(account_dialog),
      payouts_(d_.reader),
      judge_(payouts_, &d_.reader),
      sandbox_(folder, TSandboxBetting::Services{d_.fs, d_.clock, d_.protector, judge_}),
      record_(std::move(folder), d_.fs),
      vote_log_(JoinPath(d_.home, "TohyoLog"), d_.fs, d_.clock, d_.log, d_.dialogs, &record_),
      figures_({d_.home, d_.fs, d_.log, d_.clock, d_.config}),
      vote_desk_({d_.config, d_.log, d_.dialogs, d_.clock, sandbox_, sandbox_, vote_log_, account_dialog_,
                  figures_, d_.owner_window}) {
  // Runs at construction, before any vote can go through the desk.
  vote_log_.SettlePending();  // blocks a crash left unknown are filed at start
}

int TBettingServices::Deposit(bool local) {
  // The central bridge asks for an account first; the amount is asked only when there is one.
  if (!local && d_.config.current_ipat_slot == 0 && !account_dialog_.Run())
    return result::kCancelled;
  // With no ask_amount set, the deposit counts as cancelled.
  const std::optional<int> amount = d_.ask_amount ? d_.ask_amount(local) : std::nullopt;
  if (!amount)
    return result::kCancelled;
  // The sandbox has no form of its own, so it gets the amount beforehand; the desk then makes the
  // deposit.
  sandbox_.SetDepositAmount(*amount);
  return vote_desk_.Deposit(local);
}

}  // namespace turfline
