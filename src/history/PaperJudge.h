#pragma once

#include <map>

#include "history/HistoryJudge.h"
#include "platform/SandboxBetting.h"

// Judges the sandbox's tickets the way the vote history judges its lines: a ticket line is read as the
// vote log would write it, then counted and judged with the same combination sets and payout records.
// The deadline of a race comes from its race record when a reader is given. REQUIRES: payouts and the
// reader outlive this object.
namespace turfline {

class TPaperJudge final : public IPaperJudge {
 public:
  explicit TPaperJudge(IPayoutLookup& payouts, TReadStructure* races = nullptr)
      : payouts_(payouts), races_(races) {}

  int Combinations(TicketKind kind, std::string_view line) override;
  std::optional<int64_t> Returned(TicketKind kind, std::string_view line,
                                  std::string_view race_date) override;
  std::optional<DateTime> Deadline(std::string_view race_date, std::string_view course,
                                   int race_number) override;

 private:
  IPayoutLookup& payouts_;
  TReadStructure* races_;
  std::map<std::string, DateTime> deadlines_;  // by race key, once found
  TCombinationSet set_;
};

}  // namespace turfline
