#pragma once

#include <string>

#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "foundation/FileSystem.h"
#include "history/HistoryJudge.h"
#include "platform/BettingRecord.h"
#include "voting/VoteSafety.h"

// The day's figures of the safety checks, read where the program keeps its tickets: the day's history
// judged first (as the vote history window does), then every ticket line voted today, filed or waiting
// in a vote log or in flight in a journal. Everything passed in must outlive the object.
namespace turfline {

// The yen a log or history line stands for: units × combinations × 100.
int64_t LineAmount(const std::vector<std::string>& items);

class TSafetyFigures final : public ISafetyFigures {
 public:
  struct Services {
    std::string home;  // the program folder (TohyoLog)
    IFileSystem& fs;
    TErrorLog& log;
    const IClock& clock;
    const TConfig& config;
    IPayoutLookup& payouts;
    IBettingRecord* record = nullptr;  // settles blocks a crash left unknown before the logs are filed
  };

  explicit TSafetyFigures(Services services) : s_(std::move(services)) {}

  SafetyContext ContextFor(const VotePlan& plan) override;

 private:
  Services s_;
};

}  // namespace turfline
