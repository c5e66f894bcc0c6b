#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "feedgen/FeedGenerator.h"
#include "foundation/FileSystem.h"
#include "support/ProcessRun.h"
#include "support/TempDir.h"

namespace turfline::testing {

// A program folder holding one generated central race day (Saturday 2024-03-09, one meeting of one
// race) imported and indexed, and turfline-cli run on it.
class ImportedDayTest : public ::testing::Test {
 protected:
  // now: the moment of the feed (its real-time odds are those of that moment); unset, the day is over.
  void Import(std::optional<DateTime> now = std::nullopt) {
    feedgen::FeedOptions feed;
    feed.out = work_.Path("feed");
    feed.from = DateTime{2024, 3, 9, 0, 0, 0};
    feed.central_meetings = 1;
    feed.local = false;
    feed.races = 1;
    feed.now = now;
    feedgen::FeedStats stats;
    std::string error;
    ASSERT_EQ(feedgen::GenerateFeed(DefaultFileSystem(), feed, stats, error), 0) << error;
    home_ = work_.Path("home");
    ASSERT_EQ(Run({"init"}).exit_code, 0);
    ASSERT_EQ(Run({"config", "set", "Platform", "CentralFeedFolder", "../feed/central"}).exit_code, 0);
    ASSERT_EQ(
        Run({"import", "central", "--kind", "1", "--spec", "RACE", "--from", "20240201", "--poll-ms", "0"})
            .exit_code,
        0);
    ASSERT_EQ(Run({"rebuild-index"}).exit_code, 0);
    const nlohmann::json races = Answer(Run({"races", "20240309"}));
    ASSERT_EQ(races["races"].size(), 1u);
    course_ = races["races"][0]["course"];
  }
  ProcessResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", home_});
    return RunProcess(std::string(TURFLINE_BINARY_DIR) + "/turfline-cli", args);
  }
  static nlohmann::json Answer(const ProcessResult& run) {
    return nlohmann::json::parse(run.out, nullptr, /*allow_exceptions=*/false);
  }

  TempDir work_;
  std::string home_, course_;
};

}  // namespace turfline::testing
