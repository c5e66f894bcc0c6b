#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/ProcessRun.h"
#include "support/TempDir.h"

// turfline-cli of this build run as a process on a program folder, and its JSON answer.
namespace turfline::testing {

inline const std::string kCli = std::string(TURFLINE_BINARY_DIR) + "/turfline-cli";

inline ProcessResult Cli(const TempDir& home, std::vector<std::string> args) {
  args.insert(args.begin(), {"--home", home.path()});
  return RunProcess(kCli, args);
}

// The answer on stdout; a discarded value when it is not JSON.
inline nlohmann::json Answer(const ProcessResult& run) {
  return nlohmann::json::parse(run.out, nullptr, /*allow_exceptions=*/false);
}

}  // namespace turfline::testing
