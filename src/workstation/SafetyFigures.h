#pragma once

#include <string>

#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "foundation/FileSystem.h"
#include "voting/VoteSafety.h"

// The day's figures of the safety checks, read where the program keeps its tickets: every ticket line
// voted today, filed, waiting in a vote log or in flight in a journal, and the judged lines of today's
// races in the history. Reads only. Everything passed in must outlive the object.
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
  };

  explicit TSafetyFigures(Services services) : s_(std::move(services)) {}

  SafetyContext ContextFor(const VotePlan& plan) override;

 private:
  Services s_;
};

}  // namespace turfline
