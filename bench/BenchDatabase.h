#pragma once

// The generated database the race-card and start-up benchmarks share: YEARS of generated feed up to
// kBenchLastDay, imported into WORK_DIR/home by the set-up import of both racing kinds on the first run and
// kept. BenchDatabase.cpp builds it; a benchmark that includes this header adds that source.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/ReadStructure.h"
#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"

namespace turfline::feedgen {
struct FeedOptions;
}

namespace turfline::bench {

inline constexpr DateTime kBenchLastDay{2025, 1, 5};

// The arguments [WORK_DIR [YEARS]] of the benchmarks on this database.
inline std::string BenchWorkDir(int argc, char** argv) {
  return argc > 1 ? argv[1] : "build/race_bench";
}
inline int BenchYears(int argc, char** argv) {
  return argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
}

// The program folder's settings, log, reader and dialogs.
struct Home {
  explicit Home(const std::string& folder)
      : clock(DateTime{2025, 1, 10, 10, 0, 0}),
        log(JoinPath(folder, "Log"), false, DefaultFileSystem(), clock, dialogs),
        config(folder, TConfig::Services{DefaultFileSystem(), clock, dialogs}),
        reader(folder, DefaultFileSystem(), log, config) {
    log.SetShowDialogs(false);
    config.LoadSettings();
    reader.OpenAll();
  }
  ~Home() { reader.CloseAll(); }
  FixedClock clock;
  RecordingUserDialogs dialogs;
  TErrorLog log;
  TConfig config;
  TReadStructure reader;
};

// The set-up import of one racing kind's feed, sort and index rebuild included.
int SetUp(const std::string& folder, const std::string& feed, bool local, int first_year);
// Generates and imports the database unless WORK_DIR/home holds one: 0, or 1 after a failure (reported).
// shape changes the generator's options first (the racing kinds, the odds of the earlier days).
int EnsureBenchDatabase(const std::string& work, int years,
                        const std::function<void(feedgen::FeedOptions&)>& shape = {});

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

// The arguments [WORK_DIR [YEARS]] with the database made when missing; nothing after a failure.
struct BenchArgs {
  std::string work;
  int years = 10;
};
inline std::optional<BenchArgs> PrepareBenchDatabase(int argc, char** argv) {
  BenchArgs args{BenchWorkDir(argc, argv), BenchYears(argc, argv)};
  if (EnsureBenchDatabase(args.work, args.years) != 0)
    return std::nullopt;
  return args;
}

}  // namespace turfline::bench
