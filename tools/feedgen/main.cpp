// turfline-feedgen: writes synthetic feeds for the file-backed data links, the web files and the demo.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "feedgen/FeedGenerator.h"
#include "feedgen/FeedValidator.h"

namespace {

constexpr const char* kUsage =
    "usage: turfline-feedgen --out DIR [--from yyyymmdd] [--days N] [--seed N] [--central] [--local]\n"
    "         [--central-meetings 1-3] [--local-meetings 1-4] [--races 1-12] [--recent-days N]\n"
    "         [--now yyyymmddhhnnss] [--lean] [--validate]\n";

bool ParseNumber(const std::string& text, long long& value) {
  if (text.empty())
    return false;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return end != nullptr && *end == '\0';
}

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
  feedgen::FeedOptions options;
  bool central = false, local = false, validate = false;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    auto value = [&](long long& number) { return i + 1 < argc && ParseNumber(argv[++i], number); };
    long long number = 0;
    bool ok = true;
    if (word == "--out" && i + 1 < argc) {
      options.out = argv[++i];
    } else if (word == "--from" && i + 1 < argc) {
      auto date = ParseYmd(argv[++i]);
      ok = date.has_value();
      if (ok)
        options.from = *date;
    } else if (word == "--now" && i + 1 < argc) {
      auto moment = ParseTimestamp(argv[++i]);
      ok = moment.has_value();
      if (ok)
        options.now = *moment;
    } else if (word == "--days" && (ok = value(number))) {
      options.days = static_cast<int>(number);
    } else if (word == "--seed" && (ok = value(number))) {
      options.seed = static_cast<uint64_t>(number);
    } else if (word == "--central-meetings" && (ok = value(number))) {
      options.central_meetings = static_cast<int>(number);
    } else if (word == "--local-meetings" && (ok = value(number))) {
      options.local_meetings = static_cast<int>(number);
    } else if (word == "--races" && (ok = value(number))) {
      options.races = static_cast<int>(number);
    } else if (word == "--recent-days" && (ok = value(number))) {
      options.recent_days = static_cast<int>(number);
    } else if (word == "--central") {
      central = true;
    } else if (word == "--local") {
      local = true;
    } else if (word == "--lean") {
      options.lean = true;
    } else if (word == "--validate") {
      validate = true;
    } else {
      ok = false;
    }
    if (!ok) {
      std::cerr << "turfline-feedgen: bad argument " << word << '\n' << kUsage;
      return 2;
    }
  }
  if (options.out.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  // Both racing kinds unless one is named.
  if (central || local) {
    options.central = central;
    options.local = local;
  }

  const auto started = std::chrono::steady_clock::now();
  feedgen::FeedStats stats;
  std::string error;
  if (int code = feedgen::GenerateFeed(DefaultFileSystem(), options, stats, error); code != 0) {
    std::cerr << "turfline-feedgen: " << error << " (" << code << ")\n";
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "wrote " << options.out << ": " << stats.races << " races, " << stats.runners << " runners, "
            << stats.records << " delivered records, " << stats.files << " files, " << stats.bytes
            << " bytes in " << seconds << " s\n";
  if (!validate)
    return 0;
  int failed = 0;
  if (options.central)
    failed |= Report("central", feedgen::ValidateFeed(DefaultFileSystem(), JoinPath(options.out, "central")));
  if (options.local)
    failed |= Report("local", feedgen::ValidateFeed(DefaultFileSystem(), JoinPath(options.out, "local")));
  failed |= Report("web", feedgen::ValidateWebFolder(DefaultFileSystem(), JoinPath(options.out, "web")));
  return failed;
}
