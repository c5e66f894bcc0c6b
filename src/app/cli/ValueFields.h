#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/cli/CliCommand.h"
#include "betting/Value.h"

// The value fields of combos and card (--value): probability, fair odds and expected value from the
// betting room's value model, the same numbers the navigator shows.
namespace turfline::cli {

class CliEnvironment;

struct ValueOptions {
  bool on = false;
  std::string source;  // win, shares, index, marks; empty = the setting
  std::optional<double> lambda2, lambda3;
  std::vector<int64_t> stakes;  // one for every row, or one per row
};

// --value and its companions; with_stakes for the commands that price a plan.
void AddValueOptions(CLI::App& command, ValueOptions& options, bool with_stakes);
// The model's own options (--source, --lambda2, --lambda3), each needing the option given (may be null).
void AddModelOptions(CLI::App& command, ValueOptions& options, CLI::Option* needs);

// Each row's probability of a hit as the value model of the race gives it (ExpectedValueOf). 0 or the
// code of the failed run: no win probabilities.
int RowProbabilities(CliRun& run, CliEnvironment& env, TRace& race, const ValueOptions& options,
                     std::span<const NaviRow> rows, std::vector<double>& probabilities);

// prob, fair, ev (and with a stake odds_after, ev_after) of each combination of the race's list, added
// to its answer entries in list order. 0, or the code of the failed run: no win probabilities, or stakes
// that do not fit the list.
int AddCombinationValues(CliRun& run, CliEnvironment& env, TRace& race, const ValueOptions& options,
                         Json& entries);

// Each registered runner's win and place probability, fair odds and the expected value of its win odds,
// in horse order, read from the race's tables as they are now (odds_mode: what they hold). 0 or the
// code of the failed run.
int RunnerValues(CliRun& run, CliEnvironment& env, TRace& race, const ValueOptions& options, int odds_mode,
                 Json& values);
// Puts them into the answer's runner entries as "value".
void AttachRunnerValues(const Json& values, Json& runners);

}  // namespace turfline::cli
