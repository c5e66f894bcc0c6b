// backtest: a betting rule run over the stored races.
#include <memory>
#include <string>

#include "app/cli/CliCommand.h"
#include "app/cli/CliEnvironment.h"
#include "app/cli/CliProgress.h"
#include "backtest/Backtest.h"
#include "backtest/BacktestReport.h"
#include "backtest/BacktestRule.h"
#include "database/ReadStructure.h"
#include "foundation/ResultCodes.h"

namespace turfline::cli {
namespace {

// Filled in by the command-line parser and read by Backtest through the shared object the
// registered lambda holds, so both see the same values.
struct BacktestOptions {
  std::string rule, csv;
};

// Steps run in order and stop at the first failure: read and parse the rule file, open every
// index, run the rule over the stored days with progress on stderr, optionally write the CSV, then
// fill the answer; the return value is 0 or whatever run.Fail gives back.
int Backtest(CliRun& run, const BacktestOptions& options) {
  CliEnvironment env(run.home());
  std::string text;
  if (std::error_code ec = ReadWholeFile(env.fs(), options.rule, text))
    return run.Fail(result::kFailed, "cannot read " + options.rule + ": " + ec.message());
  const RuleParse parse = ParseBacktestRule(text);
  if (!parse.rule)
    return run.Fail(result::kFailed, options.rule + ": " + parse.error);
  TReadStructure reader(env.home(), env.fs(), env.log(), env.config());
  if (int code = reader.OpenAll(); code != result::kOk)
    return run.Fail(code, "cannot open the indexes under " + reader.DataPath(""));
  CliProgress progress = CliProgress::ForStderr();
  BacktestProgress report;
  // The callback holds progress by reference, so it is only usable while this call runs; done ==
  // total marks the last update of the line.
  report.report = [&progress](int64_t done, int64_t total) {
    progress.Show("backtest", CountText(done, total, "days"), done == total);
  };
  const BacktestOutcome outcome = RunBacktest(reader, env.dialogs(), *parse.rule, report);
  // Finished before the outcome is checked, so the progress line is closed on failure as well as
  // on success.
  progress.Finish();
  if (outcome.code != result::kOk)
    return run.Fail(outcome.code, "backtest failed: " + outcome.message);
  // The CSV is written only for a successful run, and a failed write fails the whole command even
  // though the backtest itself finished.
  if (!options.csv.empty()) {
    if (std::error_code ec = WriteBacktestCsv(env.fs(), options.csv, outcome))
      return run.Fail(result::kFailed, "cannot write " + options.csv + ": " + ec.message());
  }
  run.answer["result"] = 0;
  run.answer.update(BacktestAnswer(*parse.rule, outcome, Summarise(outcome)));
  return 0;
}

void AddBacktestCommands(CliRegistry& cli) {
  // Shared so that the option bindings below and the command's lambda refer to one object that
  // outlives this function.
  auto options = std::make_shared<BacktestOptions>();
  CLI::App& command = cli.Add("backtest", "a betting rule (JSON file) run over the stored races",
                              [options](CliRun& run) { return Backtest(run, *options); });
  command.add_option("rule", options->rule, "the rule file (JSON; keys in the README)")->required();
  command.add_option("--csv", options->csv, "also write every bet as a CSV file (UTF-8 with BOM)");
}

// Constructed during static initialisation, handing AddBacktestCommands to CliRoomRegistrar.
const CliRoomRegistrar backtest_commands(AddBacktestCommands);

}  // namespace
}  // namespace turfline::cli
