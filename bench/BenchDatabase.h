#pragma once
// The generated database the benchmarks share: YEARS of lean feed ending on a fixed day, set-up imported
// (sort and index rebuild included) for both racing kinds into WORK_DIR/home on the first run and kept.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "acquisition/ImportDriver.h"
#include "acquisition/RecordTables.h"
#include "acquisition/SetupFinisher.h"
#include "feedgen/FeedGenerator.h"
#include "platform/FileDataLink.h"

namespace turfline::bench {

// The last generated day: its races carry odds and flash data.
inline constexpr DateTime kLastDay{2025, 1, 5};

// The program folder's settings, log, reader and dialogs, opened.
struct BenchHome {
  explicit BenchHome(const std::string& folder)
      : clock(DateTime{2025, 1, 10, 10, 0, 0}),
        log(JoinPath(folder, "Log"), false, DefaultFileSystem(), clock, dialogs),
        config(folder, TConfig::Services{DefaultFileSystem(), clock, dialogs}),
        reader(folder, DefaultFileSystem(), log, config) {
    log.SetShowDialogs(false);
    config.LoadSettings();
    reader.OpenAll();
  }
  ~BenchHome() { reader.CloseAll(); }
  FixedClock clock;
  RecordingUserDialogs dialogs;
  TErrorLog log;
  TConfig config;
  TReadStructure reader;
};

// The set-up import of one racing kind's feed, sort and index rebuild included.
inline int SetUpKind(const std::string& folder, const std::string& feed, bool local, int first_year) {
  BenchHome home(folder);
  TSortFileName sorter(home.reader, home.dialogs);
  TMakeIndex builder(home.reader);
  TSetupFinisher finisher(home.reader, sorter, builder);
  TFileDataLink link(DefaultFileSystem(),
                     DataLinkSettings{feed, JoinPath(folder, local ? "LinkL" : "LinkC"), "0420"});
  QuietImportSink sink;
  std::unique_ptr<TRecordTables> tables;
  if (local)
    tables = std::make_unique<TNVTables>(home.reader, sorter, home.dialogs);
  else
    tables = std::make_unique<TJVTables>(home.reader, sorter, home.dialogs);
  TImportDriver driver(local ? kLocalImport : kCentralImport,
                       TImportDriver::Services{link, *tables, home.config, home.log, home.dialogs,
                                               DefaultFileSystem(), sink, &finisher});
  ImportChoices choices = driver.FormCreate(0);
  choices.not_get_odds = false;
  choices.kind = ShoriKubun::kSetup;
  choices.start_year = std::to_string(first_year);
  choices.start_month = "1";
  const int code = driver.btnExecDownloadClick(choices);
  home.config.SaveSettings();
  return code;
}

// WORK_DIR/home holds the database of `years` years (made on the first run, WORK_DIR/feed its feed).
// False after a failure, which is printed.
inline bool EnsureDatabase(const std::string& work, int years) {
  const std::string feed = JoinPath(work, "feed");
  const std::string home = JoinPath(work, "home");
  if (DefaultFileSystem().Exists(JoinPath(home, "Turfline.ini")))
    return true;
  const DateTime first_day{kLastDay.year - years, 1, 6};
  feedgen::FeedOptions options;
  options.out = feed;
  options.from = first_day;
  options.days = 0;
  for (DateTime day = first_day; day <= kLastDay; day = AddDays(day, 1))
    ++options.days;
  options.lean = true;
  feedgen::FeedStats stats;
  std::string error;
  std::fprintf(stderr, "generating %d days of feed into %s\n", options.days, feed.c_str());
  if (feedgen::GenerateFeed(DefaultFileSystem(), options, stats, error) != 0) {
    std::fprintf(stderr, "feed: %s\n", error.c_str());
    return false;
  }
  DefaultFileSystem().CreateDirectories(home);
  for (bool local : {false, true}) {
    if (int code = SetUpKind(home, JoinPath(feed, local ? "local" : "central"), local, first_day.year);
        code != 0) {
      std::fprintf(stderr, "set-up import failed: %d\n", code);
      return false;
    }
  }
  return true;
}

// Every fixed-length record of the files of a folder tree.
inline void ForEachStored(const std::string& folder, int length,
                          const std::function<void(std::string_view)>& action) {
  std::vector<DirectoryEntry> entries;
  DefaultFileSystem().List(folder, entries);
  std::string bytes;
  for (const DirectoryEntry& entry : entries) {
    const std::string path = JoinPath(folder, entry.name);
    if (entry.is_directory) {
      ForEachStored(path, length, action);
      continue;
    }
    if (!entry.name.ends_with(".DAT") || ReadWholeFile(DefaultFileSystem(), path, bytes))
      continue;
    for (size_t at = 0; at + static_cast<size_t>(length) <= bytes.size(); at += static_cast<size_t>(length))
      action(std::string_view(bytes).substr(at, static_cast<size_t>(length)));
  }
}

}  // namespace turfline::bench
