#pragma once

#include "history/HistoryJudge.h"
#include "platform/SandboxBetting.h"

// Judges the sandbox's tickets the way the vote history judges its lines: a ticket line is read as the
// vote log would write it, then counted and judged with the same combination sets and payout records.
// REQUIRES: payouts outlives this object.
namespace turfline {

class TPaperJudge final : public IPaperJudge {
 public:
  explicit TPaperJudge(IPayoutLookup& payouts) : payouts_(payouts) {}

  int Combinations(TicketKind kind, std::string_view line) override;
  std::optional<int64_t> Returned(TicketKind kind, std::string_view line,
                                  std::string_view race_date) override;

 private:
  IPayoutLookup& payouts_;
  TCombinationSet set_;
};

}  // namespace turfline
