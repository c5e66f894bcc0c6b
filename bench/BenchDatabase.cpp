// Not a benchmark of its own: the database builder every race-card benchmark links (see BenchDatabase.h).
#include "BenchDatabase.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "feedgen/FeedGenerator.h"
#include "platform/FileDataLink.h"
#include "workstation/LinkStack.h"

namespace turfline::bench {

// The set-up import of one racing kind's feed, sort and index rebuild included.
int SetUp(const std::string& folder, const std::string& feed, bool local, int first_year) {
  Home home(folder);
  QuietImportSink sink;
  TLinkStack stack(
      local,
      std::make_unique<TFileDataLink>(
          DefaultFileSystem(), DataLinkSettings{feed, JoinPath(folder, local ? "LinkL" : "LinkC"), "0420"}),
      LinkStackServices{home.config, home.log, home.dialogs, DefaultFileSystem(), home.reader, sink, {}});
  TImportDriver& driver = stack.driver();
  ImportChoices choices = driver.FormCreate(0);
  choices.not_get_odds = false;
  choices.kind = ShoriKubun::kSetup;
  choices.start_year = std::to_string(first_year);
  choices.start_month = "1";
  const int code = driver.RunImport(choices);
  home.config.SaveSettings();
  return code;
}

// Generates and imports the database unless WORK_DIR/home holds one: 0, or 1 after a failure (reported).
int EnsureBenchDatabase(const std::string& work, int years,
                        const std::function<void(feedgen::FeedOptions&)>& shape) {
  const std::string feed = JoinPath(work, "feed");
  const std::string home = JoinPath(work, "home");
  const DateTime last_day = kBenchLastDay;
  const DateTime first_day{last_day.year - years, 1, 6};
  if (!DefaultFileSystem().Exists(JoinPath(home, "Turfline.ini"))) {
    feedgen::FeedOptions options;
    options.out = feed;
    options.from = first_day;
    options.days = 0;
    for (DateTime day = first_day; day <= last_day; day = AddDays(day, 1))
      ++options.days;
    options.lean = true;
    if (shape)
      shape(options);
    feedgen::FeedStats stats;
    std::string error;
    std::fprintf(stderr, "generating %d days of feed into %s\n", options.days, feed.c_str());
    if (feedgen::GenerateFeed(DefaultFileSystem(), options, stats, error) != 0) {
      std::fprintf(stderr, "feed: %s\n", error.c_str());
      return 1;
    }
    DefaultFileSystem().CreateDirectories(home);
    for (bool local : {false, true}) {
      if (!(local ? options.local : options.central))
        continue;
      if (int code = SetUp(home, JoinPath(feed, local ? "local" : "central"), local, first_day.year);
          code != 0) {
        std::fprintf(stderr, "set-up import failed: %d\n", code);
        return 1;
      }
    }
    std::filesystem::remove(JoinPath(work, "races.sqlite"));  // the comparison table of an earlier database
  }
  return 0;
}

}  // namespace turfline::bench
