// Side-by-side figures of the stored-data import (measured, never asserted):
//  (b) a set-up import of 10 generated years (central and local), sort and index rebuild included,
//      against the machine's sequential write speed (dd conv=fdatasync, same number of bytes) and
//      against SQLite's bulk load of the same records into keyed tables;
//  (a) a normal import of one race day into that database against SQLite INSERT OR REPLACE of the same
//      records into the 10-year SQLite database.
// usage: import_bench [WORK_DIR [N]]   (feeds are generated into WORK_DIR on the first run and kept; with N
// only the daily import of a further generated day N into the existing database, for profiling). Each
// side of (a) runs in a fresh process (import_bench WORK_DIR DAY_FEED import|sqlite).
// Peak memory is the process's: on a first run it includes the feed generation.
// TURFLINE_BENCH_TRACE=1 prints the import's log lines to stderr with the seconds since the line before.
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/ImportDriver.h"
#include "database/RecordFormats.h"
#include "feedgen/FeedGenerator.h"
#include "foundation/Text.h"
#include "platform/FileDataLink.h"
#include "workstation/LinkStack.h"

namespace {

using namespace turfline;
namespace rf = records;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

long PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

bool g_trace = false;

// Prints the log lines with the time since the previous one when tracing.
class NullSink final : public IImportSink {
 public:
  void AddLog(std::string_view line) override {
    if (g_trace && !line.empty())
      std::fprintf(stderr, "%8.3f  %.*s\n", Seconds(last_), static_cast<int>(line.size()), line.data());
    last_ = Clock::now();
  }
  void SetStatus(int, std::string_view) override {}
  void SetDownloadBar(int64_t, int64_t) override {}
  void SetReadBar(int64_t, int64_t) override {}
  void ClearCounts() override {}
  void Sleep(int) override {}

 private:
  Clock::time_point last_ = Clock::now();
};

// Imports one racing kind's feed into home with the given processing kind.
int Import(const std::string& home, const std::string& feed, bool local, ShoriKubun kind) {
  FixedClock clock(DateTime{2025, 1, 10, 10, 0, 0});
  RecordingUserDialogs dialogs;
  TErrorLog log(JoinPath(home, "Log"), false, DefaultFileSystem(), clock, dialogs);
  log.SetShowDialogs(false);
  TConfig config(home, TConfig::Services{DefaultFileSystem(), clock, dialogs});
  config.LoadSettings();
  TReadStructure reader(home, DefaultFileSystem(), log, config);
  reader.OpenAll();
  NullSink sink;
  auto stack = std::make_unique<TLinkStack>(
      local,
      std::make_unique<TFileDataLink>(
          DefaultFileSystem(),
          DataLinkSettings{feed, JoinPath(home, local ? "LinkLocal" : "LinkCentral"), "0420"}),
      LinkStackServices{config, log, dialogs, DefaultFileSystem(), reader, sink, {}});
  TImportDriver& driver = stack->driver();
  ImportChoices choices = driver.FormCreate(0);
  choices.not_get_odds = false;
  choices.kind = kind;
  choices.start_year = "2014";
  choices.start_month = "1";
  (local ? config.RACENV : config.RACE) = "20000101000000";
  (local ? config.DIFFNV : config.DIFF) = "20000101000000";
  const int code = driver.RunImport(choices);
  config.SaveSettings();
  stack.reset();
  reader.CloseAll();
  return code;
}

int64_t TreeBytes(const std::string& folder) {
  int64_t total = 0;
  std::vector<DirectoryEntry> entries;
  DefaultFileSystem().List(folder, entries);
  for (const auto& entry : entries) {
    const std::string path = JoinPath(folder, entry.name);
    if (entry.is_directory) {
      total += TreeBytes(path);
    } else {
      uint64_t size = 0;
      DefaultFileSystem().FileSize(path, size);
      total += static_cast<int64_t>(size);
    }
  }
  return total;
}

// Every delivered file of a feed folder, in the manifest's order.
void ForEachDeliveredFile(const std::string& feed, const std::function<void(std::string_view)>& action) {
  std::string manifest, bytes;
  ReadWholeFile(DefaultFileSystem(), JoinPath(feed, "manifest.tsv"), manifest);
  ForEachLine(manifest, [&](std::string_view line) {
    ReadWholeFile(DefaultFileSystem(), JoinPath(feed, std::string(line.substr(line.rfind('\t') + 1))), bytes);
    action(bytes);
  });
}

// Every delivered record of a feed folder, file by file.
void ForEachRecord(const std::string& feed, const std::function<void(std::string_view)>& action) {
  ForEachDeliveredFile(feed, [&](std::string_view bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      size_t stop = bytes.find("\r\n", at);
      stop = stop == std::string::npos ? bytes.size() : stop + 2;
      action(bytes.substr(at, stop - at));
      at = stop;
    }
  });
}

// Reads a feed once, so that neither side of a comparison is the one that brings it into the page cache.
void WarmFeed(const std::string& feed) {
  for (const char* racing : {"central", "local"})
    ForEachDeliveredFile(JoinPath(feed, racing), [](std::string_view) {});
}

// The SQLite side: one keyed table per record file (runners twice, by horse and by race).
class SqliteStore {
 public:
  explicit SqliteStore(const std::string& path) {
    sqlite3_open(path.c_str(), &db_);
    for (const char* table : {"ra", "se", "sd", "hr", "um", "o1", "o2", "o3", "o4", "o5", "o6"}) {
      Exec(std::string("CREATE TABLE IF NOT EXISTS ") + table + " (k TEXT PRIMARY KEY, r BLOB)");
      sqlite3_stmt* statement = nullptr;
      sqlite3_prepare_v2(db_, (std::string("INSERT OR REPLACE INTO ") + table + " VALUES (?, ?)").c_str(), -1,
                         &statement, nullptr);
      statements_.push_back(statement);
    }
  }
  ~SqliteStore() {
    for (sqlite3_stmt* statement : statements_)
      sqlite3_finalize(statement);
    sqlite3_close(db_);
  }
  void Exec(const std::string& sql) { sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
  // Returns the rows written.
  int Put(std::string_view record) {
    const rf::RecordView view(record);
    const std::string_view type = view.Type();
    const int length = rf::RecordLength(type);
    if (length <= 0 || static_cast<int>(record.size()) != length || view.DataKind() == '0')
      return 0;
    if (type == "RA")
      return Insert(0, view.MakeRaceKey().view(), record);
    if (type == "SE")
      return Insert(1, view.MakeByHorseKey().view(), record) + Insert(2, view.MakeByRaceKey().view(), record);
    if (type == "HR")
      return Insert(3, view.MakeRaceKey().view(), record);
    if (type == "UM")
      return Insert(4, view.Text(rf::um::kRegistrationNumber), record);
    if (type[0] == 'O')
      return Insert(5 + (type[1] - '1'), view.MakeRaceKey().view(), record);
    return 0;
  }

 private:
  int Insert(size_t table, std::string_view key, std::string_view record) {
    sqlite3_stmt* statement = statements_[table];
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_blob(statement, 2, record.data(), static_cast<int>(record.size()), SQLITE_STATIC);
    sqlite3_step(statement);
    sqlite3_reset(statement);
    return 1;
  }

  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

// One side of the daily comparison on the day feed `day`, in this (fresh) process: prints the seconds,
// the results and the rows.
int RunSide(const std::string& work, const std::string& day, const std::string& side) {
  ::sync();
  const auto start = Clock::now();
  if (side == "import") {
    const std::string home = JoinPath(work, "home");
    const int central = Import(home, JoinPath(day, "central"), false, ShoriKubun::kSabun);
    const int local = Import(home, JoinPath(day, "local"), true, ShoriKubun::kSabun);
    std::printf("%.6f %d/%d\n", Seconds(start), central, local);
    return 0;
  }
  int64_t rows = 0;
  {
    SqliteStore store(JoinPath(work, "bench.sqlite"));
    store.Exec("BEGIN");
    for (const char* racing : {"central", "local"})
      ForEachRecord(JoinPath(day, racing), [&](std::string_view record) { rows += store.Put(record); });
    store.Exec("COMMIT");
  }
  std::printf("%.6f %lld\n", Seconds(start), static_cast<long long>(rows));
  return 0;
}

// Each side of the daily comparison runs in a process of its own, as a one-shot import does: a process
// that has run something before reuses that memory, and fresh memory is a large part of a day's cost.
std::string RunFresh(const std::string& work, const std::string& day, const char* side, double& seconds) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "'" + self + "' '" + work + "' '" + day + "' " + side;
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
      output += buffer;
    ::pclose(pipe);
  }
  const size_t space = output.find(' ');
  if (space == std::string::npos) {
    std::cerr << side << " side failed: " << command << '\n';
    std::exit(1);
  }
  seconds = std::atof(output.c_str());
  return output.substr(space + 1, output.find('\n') - space - 1);
}

// "daily import: …" for the day feed, each side fresh.
void CompareDaily(const std::string& work, const std::string& day) {
  WarmFeed(day);
  double import_seconds = 0, sqlite_seconds = 0;
  const std::string results = RunFresh(work, day, "import", import_seconds);
  const std::string rows = RunFresh(work, day, "sqlite", sqlite_seconds);
  std::printf(
      "daily import: result %s, %.3f s; SQLite INSERT OR REPLACE of the same %s rows: %.3f s -> "
      "import/SQLite = %.2f\n",
      results.c_str(), import_seconds, rows.c_str(), sqlite_seconds, import_seconds / sqlite_seconds);
}

void Generate(const feedgen::FeedOptions& options) {
  if (DefaultFileSystem().Exists(JoinPath(options.out, "central/manifest.tsv")))
    return;
  feedgen::FeedStats stats;
  std::string error;
  if (feedgen::GenerateFeed(DefaultFileSystem(), options, stats, error) != 0) {
    std::cerr << error << '\n';
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string work = argc > 1 ? argv[1] : "/tmp/turfline-import-bench";
  g_trace = std::getenv("TURFLINE_BENCH_TRACE") != nullptr;
  DefaultFileSystem().CreateDirectories(work);
  feedgen::FeedOptions years;
  years.out = JoinPath(work, "feed10");
  years.from = DateTime{2015, 1, 1, 0, 0, 0};
  // TURFLINE_BENCH_DAYS shortens the generated history (a smaller disk and a quicker run).
  const char* days = std::getenv("TURFLINE_BENCH_DAYS");
  years.days = days != nullptr && std::atoi(days) > 0 ? std::atoi(days) : 3650;
  years.seed = 9;
  years.lean = true;
  years.recent_days = 1;
  feedgen::FeedOptions day = years;
  day.out = JoinPath(work, "feed-day");
  day.from = DateTime{2025, 1, 4, 0, 0, 0};
  day.days = 1;
  day.lean = false;
  day.seed = 10;
  if (argc > 3)
    return RunSide(work, argv[2], argv[3]);
  if (argc > 2) {
    // Only the daily import of another generated day into the existing database (for profiling).
    day.out = JoinPath(work, "feed-day-" + std::string(argv[2]));
    day.seed = static_cast<uint64_t>(std::atoi(argv[2]));
    day.from = AddDays(day.from, 7 * static_cast<int>(day.seed));
    Generate(day);
    CompareDaily(work, day.out);
    return 0;
  }
  Generate(years);
  Generate(day);

  // (b) set-up import of 10 years.
  const std::string home = JoinPath(work, "home");
  DefaultFileSystem().RemoveTree(home);
  DefaultFileSystem().CreateDirectories(home);
  WarmFeed(years.out);
  // Every timed part starts with nothing left to write back from the one before.
  ::sync();
  auto start = Clock::now();
  const int central = Import(home, JoinPath(years.out, "central"), false, ShoriKubun::kSetup);
  const int local = Import(home, JoinPath(years.out, "local"), true, ShoriKubun::kSetup);
  const double setup_seconds = Seconds(start);
  const long setup_peak = PeakMegabytes();
  const int64_t data_bytes = TreeBytes(JoinPath(home, "Data"));
  std::printf("setup import of 10 years: result %d/%d, %.2f s, %lld bytes in Data, peak %ld MB\n", central,
              local, setup_seconds, static_cast<long long>(data_bytes), setup_peak);

  const std::string dd_file = JoinPath(work, "dd.out");
  const std::string dd = "dd if=/dev/zero of=" + dd_file +
                         " bs=1M count=" + std::to_string(data_bytes / (1 << 20) + 1) +
                         " conv=fdatasync 2>/dev/null";
  ::sync();
  start = Clock::now();
  if (std::system(dd.c_str()) != 0)
    std::cerr << "dd failed\n";
  const double dd_seconds = Seconds(start);
  DefaultFileSystem().Remove(dd_file);

  const std::string sqlite_path = JoinPath(work, "bench.sqlite");
  DefaultFileSystem().Remove(sqlite_path);
  int64_t bulk_rows = 0;
  ::sync();
  start = Clock::now();
  {
    SqliteStore store(sqlite_path);
    store.Exec("BEGIN");
    for (const char* racing : {"central", "local"})
      ForEachRecord(JoinPath(years.out, racing),
                    [&](std::string_view record) { bulk_rows += store.Put(record); });
    store.Exec("COMMIT");
  }
  const double bulk_seconds = Seconds(start);
  std::printf("dd of the same bytes: %.2f s -> import at %.0f %% of sequential write speed\n", dd_seconds,
              100.0 * dd_seconds / setup_seconds);
  std::printf("SQLite bulk load (%lld rows): %.2f s -> import/SQLite = %.2f\n",
              static_cast<long long>(bulk_rows), bulk_seconds, setup_seconds / bulk_seconds);

  // (a) one race day, normal kind, into the 10-year database.
  CompareDaily(work, day.out);
  std::printf("peak memory of the whole run: %ld MB\n", PeakMegabytes());
  return 0;
}
