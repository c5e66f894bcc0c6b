// turfline-feedgen: writes synthetic feeds for the file-backed data links, the web files and the demo.
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "feedgen/CommandLine.h"
#include "feedgen/FeedGenerator.h"
#include "feedgen/FeedValidator.h"

namespace {

// Prints a summary to standard output and each problem, indented, to standard error; returns 0
// with no problems and 1 otherwise, so results combine with |=.
int Report(const std::string& name, const turfline::feedgen::ValidationReport& report) {
  std::cout << "validated " << name << ": " << report.files << " files, " << report.records << " records, "
            << report.payouts_checked << " payout records checked, " << report.problems.size()
            << " problems\n";
  for (const std::string& problem : report.problems)
    std::cerr << "  " << problem << '\n';
  return report.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace turfline;
  feedgen::CommandLine line;
  std::string error;
  // The program name is dropped before parsing; bad arguments exit with 2 and the usage text,
  // apart from 1, the exit for generation or validation failures.
  if (!feedgen::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), line, error)) {
    std::cerr << "turfline-feedgen: " << error << '\n' << feedgen::kUsage;
    return 2;
  }
  if (line.help) {
    std::cout << feedgen::kUsage << '\n' << feedgen::kHelp;
    return 0;
  }
  const feedgen::FeedOptions& options = line.options;

  // Only generation is timed; validation is not in the printed seconds.
  const auto started = std::chrono::steady_clock::now();
  feedgen::FeedStats stats;
  if (int code = feedgen::GenerateFeed(DefaultFileSystem(), options, stats, error); code != 0) {
    std::cerr << "turfline-feedgen: " << error << " (" << code << ")\n";
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "wrote " << options.out << ": " << stats.races << " races, " << stats.runners << " runners, "
            << stats.records << " delivered records, " << stats.files << " files, " << stats.bytes
            << " bytes in " << seconds << " s\n";
  if (!line.validate)
    return 0;
  // Each enabled feed is validated even after an earlier one fails, since |= does not skip; the
  // web folder is always checked, and the exit code is 1 if any report had problems.
  int failed = 0;
  if (options.central)
    failed |= Report("central", feedgen::ValidateFeed(DefaultFileSystem(), JoinPath(options.out, "central")));
  if (options.local)
    failed |= Report("local", feedgen::ValidateFeed(DefaultFileSystem(), JoinPath(options.out, "local")));
  failed |= Report("web", feedgen::ValidateWebFolder(DefaultFileSystem(), JoinPath(options.out, "web")));
  return failed;
}
