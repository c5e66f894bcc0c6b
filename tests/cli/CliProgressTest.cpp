// Progress lines on stderr: the line writer itself, and the import and index rebuild run as processes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/cli/CliProgress.h"
#include "feedgen/FeedGenerator.h"
#include "support/ProcessRun.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using cli::CliProgress;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TempDir;

// With live off, a phase's text is written when the phase is new, when the text is marked final,
// or once the interval has passed; an interval of one hour keeps it from passing during the test.
TEST(CliProgressLines, PlainLinesShowNewAndCompletedPhasesAndLeaveOutTheRest) {
  std::ostringstream err;
  {
    CliProgress progress(err, /*live=*/false, std::chrono::hours(1));
    progress.Show("download", "download: 0/4 files (0%)", false);
    progress.Show("download", "download: 1/4 files (25%)", false);  // within the interval: left out
    // The true argument marks the text as the phase's last, and that text is written even within
    // the interval.
    progress.Show("download", "download: 4/4 files (100%)", true);
    // Log lines are always written, each on a line of its own.
    progress.Line("log line");
    progress.Show("read", "read: 0%, 0 records", false);
    progress.Show("read", "read: 0%, 0 records", false);  // unchanged: left out
  }
  // The scope ends before err is read, so whatever the destructor writes is included in the
  // comparison.
  EXPECT_EQ(err.str(),
            "download: 0/4 files (0%)\ndownload: 4/4 files (100%)\nlog line\nread: 0%, 0 records\n");
}

TEST(CliProgressLines, ALiveLineIsRewrittenInPlaceAndLogLinesGoAboveIt) {
  std::ostringstream err;
  {
    // In live mode, each Show returns to the line start with \r and ends with ESC [K, which erases
    // whatever is left of a longer earlier text.
    CliProgress progress(err, /*live=*/true, std::chrono::hours(1));
    progress.Show("download", "download: 1/4", false);
    progress.Show("download", "download: 2/4", false);
    // A log line first clears the live line, is then written with its newline, and the last
    // progress text is drawn again below it.
    progress.Line("log");
  }
  // The final newline after the redrawn "download: 2/4" comes from destroying the progress at the
  // end of the scope.
  EXPECT_EQ(err.str(), "\rdownload: 1/4\x1b[K\rdownload: 2/4\x1b[K\r\x1b[Klog\n\rdownload: 2/4\x1b[K\n");
}

TEST(CliProgressLines, CountsShowTheirTotalAndPercentage) {
  // A maximum of 0 means no total is known, so only the count and unit are shown; an empty unit
  // leaves no trailing space.
  const struct {
    int64_t position, maximum;
    const char* unit;
    const char* text;
  } cases[] = {
      {3, 12, "files", "3/12 files (25%)"},
      {12, 12, "", "12/12 (100%)"},
      {7, 0, "records", "7 records"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cli::CountText(c.position, c.maximum, c.unit), c.text);
}

const std::string kCli = std::string(TURFLINE_BINARY_DIR) + "/turfline-cli";

// Takes the home as a plain path string, because the home here is a subfolder of work rather than
// a TempDir of its own.
ProcessResult Cli(const std::string& home, std::vector<std::string> args) {
  args.insert(args.begin(), {"--home", home});
  return RunProcess(kCli, args);
}

TEST(CliProgressLines, ImportAndRebuildShowTheirProgressOnStderrAsPlainLines) {
  TempDir work;
  // The generated feed spans two days from a Wednesday, with one central and one local meeting of
  // three races each day.
  feedgen::FeedOptions feed;
  feed.out = work.Path("feed");
  feed.from = DateTime{2024, 3, 6, 0, 0, 0};  // a Wednesday
  feed.days = 2;
  feed.central_every_day = true;
  feed.central_meetings = 1;
  feed.local_meetings = 1;
  feed.races = 3;
  feedgen::FeedStats stats;
  std::string error;
  ASSERT_EQ(feedgen::GenerateFeed(DefaultFileSystem(), feed, stats, error), 0) << error;
  const std::string home = work.Path("home");
  ASSERT_EQ(Cli(home, {"init"}).exit_code, 0);
  // Set as a relative path: from work/home, ../feed/central reaches the central part of the
  // generated feed.
  ASSERT_EQ(Cli(home, {"config", "set", "Platform", "CentralFeedFolder", "../feed/central"}).exit_code, 0);

  const ProcessResult import = Cli(
      home, {"import", "central", "--kind", "1", "--spec", "RACE", "--from", "20240201", "--poll-ms", "0"});
  ASSERT_EQ(import.exit_code, 0) << import.err;
  // The child's stderr is a pipe, not a terminal, so each phase comes as plain lines, each
  // starting on a new line.
  EXPECT_NE(import.err.find("\ndownload: "), std::string::npos) << import.err;
  EXPECT_NE(import.err.find(" files (100%)\n"), std::string::npos) << import.err;
  EXPECT_NE(import.err.find("\nread: 100%, "), std::string::npos) << import.err;
  EXPECT_EQ(import.err.find('\r'), std::string::npos);  // not a terminal: no live line
  const nlohmann::json answer = nlohmann::json::parse(import.out);
  EXPECT_EQ(answer["racing"], "central");
  EXPECT_EQ(answer["kind"], 1);
  EXPECT_FALSE(answer["log"].empty());

  const ProcessResult rebuild = Cli(home, {"rebuild-index"});
  ASSERT_EQ(rebuild.exit_code, 0) << rebuild.err;
  EXPECT_NE(rebuild.err.find(") 100%\n"), std::string::npos) << rebuild.err;  // "RA(24/24) 100%"
  const ProcessResult races = Cli(home, {"races", "20240306"});
  // Only the central feed was imported, so the day holds its single meeting of three races.
  EXPECT_EQ(nlohmann::json::parse(races.out)["races"].size(), 3u) << races.out;
}

}  // namespace
}  // namespace turfline
