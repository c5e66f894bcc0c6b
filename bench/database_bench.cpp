// The local race database side by side with reference tools, on generated data of realistic size:
// 140,000 races and 2,000,000 runner records.
//  - 10,000 random FindSE / FindRA lookups against SQLite point selects on the same keys (a WITHOUT ROWID
//    table with the key as primary key, loaded here, warm; with a reused prepared statement and with a
//    statement prepared per query);
//  - the by-horse runner index rebuild against `LC_ALL=C sort` of the same lines.
// The data is generated once into $TURFLINE_BENCH_DIR (default /tmp/turfline-bench) and reused.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "database/MakeIndex.h"
#include "database/ReadStructure.h"
#include "database/RecordFormats.h"
#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/DateTime.h"
#include "foundation/ErrorLog.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"

namespace {

using namespace turfline;
namespace rf = turfline::records;

// The constants size the generated data; kDataVersion is also the marker file's content, so
// changing any count without changing this text would reuse data generated with the old counts.
constexpr int kRaces = 140000;
// Each run of 36 consecutive race numbers is one racing day; RaceDate and the course number in
// Generate both depend on it.
constexpr int kRacesPerDay = 36;  // three courses of twelve races
constexpr int kHorses = 200000;
constexpr int kLookups = 10000;
constexpr const char* kDataVersion = "turfline-bench data v1: 140000 races, 2000000 runners\n";

// An unset or empty TURFLINE_BENCH_DIR both fall back to the fixed folder.
std::string Folder() {
  const char* env = std::getenv("TURFLINE_BENCH_DIR");
  return env != nullptr && *env != '\0' ? env : "/tmp/turfline-bench";
}

// Runners per race: 14, and 15 in two races of seven, so 2,000,000 in all.
int RunnersOf(int race) {
  // Remainders 0 and 1 of every seven races get 15 runners, the other five get 14: 2*15 + 5*14 =
  // 100 runners per seven races, and 140000 / 7 * 100 = 2,000,000.
  return race % 7 < 2 ? 15 : 14;
}

std::string RegistrationOf(uint32_t horse) {
  char text[16];
  // Ten characters: a four-digit year from 1985 to 2019, then the horse zero-padded to six digits,
  // which holds every horse below kHorses. For example, horse 123 gives 123 % 35 = 18, so
  // "2003000123".
  std::snprintf(text, sizeof text, "%04u%06u", 1985 + horse % 35, horse);
  return text;
}

struct Run {
  // Every registration has exactly ten digits, so comparing the numbers gives the same order as
  // comparing the texts.
  uint64_t registration;  // the ten digits as a number: the same order as the text
  int race;
  int horse_number;
  uint32_t horse;
};

std::string RaceDate(int race) {
  const int day = race / kRacesPerDay;
  // Each pair of racing days advances one week from the first date: day 0 is 1990-01-06, day 1 is
  // 1990-01-07 and day 2 is 1990-01-13.
  DateTime date = AddDays(DateTime{1990, 1, 6}, (day / 2) * 7 + day % 2);  // Saturdays and Sundays
  return FormatYmd(date);
}

void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::cerr << "benchmark setup failed: " << what << '\n';
    std::exit(1);
  }
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::unique_ptr<IFile> file;
  Check(!DefaultFileSystem().Open(path, OpenMode::kTruncate, file) && !file->WriteAt(0, bytes),
        "write " + path);
}

// The data files, written as the sorter leaves them: RA in race order, SE grouped by the first three
// characters of the registration number, each file by horse and newest race first.
void Generate(const std::string& home) {
  IFileSystem& fs = DefaultFileSystem();
  fs.RemoveTree(JoinPath(home, "Data"));
  Check(!fs.CreateDirectories(JoinPath(home, "Data/RA")) && !fs.CreateDirectories(JoinPath(home, "Data/SE")),
        "folders");
  std::string races;
  races.reserve(static_cast<size_t>(kRaces) * rf::ra::kLength);
  std::vector<Run> runs;
  for (int race = 0; race < kRaces; ++race) {
    const std::string date = RaceDate(race);
    // The race's place within its day, divided by 12, gives 0, 1 or 2, so races 0-11 of a day run
    // at course 5, races 12-23 at 7 and races 24-35 at 9.
    const int course = 5 + (race % kRacesPerDay) / 12 * 2;  // 05, 07, 09
    rf::RecordBuilder ra("RA");
    ra.SetHeader('7', date).SetRace(date, course, 1 + race % 5, 1 + race % 8, 1 + race % 12);
    ra.SetNumber(rf::ra::kDistance, 1200 + 200 * (race % 10)).SetNumber(rf::ra::kStarters, RunnersOf(race));
    Check(ra.ok(), "RA record");
    races += ra.bytes();
    for (int j = 0; j < RunnersOf(race); ++j) {
      // The 64-bit product matters: race 139999 gives (139999 * 15 + 14) * 7919, about 1.66e10,
      // which is more than 32 bits hold. The stride of 15 keeps the up to 15 runners of one race
      // on distinct inputs.
      const uint32_t horse = static_cast<uint32_t>((static_cast<uint64_t>(race) * 15 + j) * 7919 % kHorses);
      runs.push_back(Run{std::stoull(RegistrationOf(horse)), race, j + 1, horse});
    }
  }
  WriteFile(JoinPath(home, "Data/RA/RA.DAT"), races);
  // Swapping with an empty string releases the RA buffer before the large sort of runs.
  std::string().swap(races);

  // By horse; the same horse's races newest first (race numbers grow with the date), then course order.
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
    if (a.registration != b.registration)
      return a.registration < b.registration;
    // Within one horse, a later day sorts first, so its newest race comes first. Races of the same
    // day stay in ascending race number, which is course order because the course grows with the
    // race's place in the day.
    const int day_a = a.race / kRacesPerDay, day_b = b.race / kRacesPerDay;
    if (day_a != day_b)
      return day_a > day_b;
    return a.race < b.race;
  });
  // Runs are appended in their sorted order, so each file keeps horse order. The stems are the
  // first three digits of the years 1985-2019 ("198", "199", "200", "201"), which makes every file
  // name seven characters long, the length that PickKeys and SetUp filter on.
  std::map<std::string, std::string> files;
  for (const Run& run : runs) {
    const std::string date = RaceDate(run.race);
    const std::string registration = RegistrationOf(run.horse);
    rf::RecordBuilder se("SE");
    se.SetHeader('7', date)
        .SetRace(date, 5 + (run.race % kRacesPerDay) / 12 * 2, 1 + run.race % 5, 1 + run.race % 8,
                 1 + run.race % 12)
        .SetNumber(rf::se::kHorseNumber, run.horse_number)
        .Set(rf::se::kRegistrationNumber, registration)
        .SetNumber(rf::se::kWeightCarried, 550 + run.horse % 30);
    Check(se.ok(), "SE record");
    files[registration.substr(0, 3)] += se.bytes();
  }
  for (const auto& [stem, bytes] : files)
    WriteFile(JoinPath(home, "Data/SE/" + stem + ".DAT"), bytes);
  // The marker is written only after every data file, so a generation that stops part-way leaves
  // no marker and is redone on the next run.
  WriteFile(JoinPath(home, "generated"), kDataVersion);
}

struct Environment {
  std::string home = Folder();
  FixedClock clock{DateTime{2024, 3, 10, 12, 0, 0}};
  RecordingUserDialogs dialogs;
  std::unique_ptr<TErrorLog> log;
  std::unique_ptr<TConfig> config;
  std::unique_ptr<TReadStructure> reader;
  std::vector<std::string> se_keys;  // 24 characters each
  std::vector<std::string> ra_keys;  // 12 characters each
  sqlite3* db = nullptr;
};

// The benchmark functions receive only their state, so they reach the shared set-up through this
// pointer, which SetUp fills before any benchmark runs.
Environment* env = nullptr;

int RebuildRunnerIndex() {
  // The flag asks the rebuild for the runner index. A successful rebuild clears it, and SetUp and
  // BM_RebuildSE both check that.
  env->config->SEImportFlg = true;
  RecordingProgressSink sink;
  // The cancel flag is never raised, so the rebuild always runs to its end.
  CancelFlag never;
  TMakeIndex builder(*env->reader);
  return builder.RebuildIndexes(sink, never);
}

// Random keys of existing records, read from the data files themselves.
void PickKeys() {
  // The fixed seed picks the same keys on every run over the same data, so the timings stay
  // comparable from run to run.
  std::mt19937 random(2024);
  IFileSystem& fs = DefaultFileSystem();
  std::string record(rf::se::kLength, '\0');
  std::vector<DirectoryEntry> entries;
  fs.List(JoinPath(env->home, "Data/SE"), entries);
  std::vector<std::pair<std::string, uint64_t>> files;
  for (const DirectoryEntry& entry : entries) {
    uint64_t size = 0;
    const std::string path = JoinPath(env->home, "Data/SE/" + entry.name);
    // FileSize returns zero on success. Its count is the file's number of whole SE records.
    if (entry.name.size() == 7 && entry.name.ends_with(".DAT") && !fs.FileSize(path, size))
      files.emplace_back(path, size / rf::se::kLength);
  }
  for (int i = 0; i < kLookups; ++i) {
    const auto& [path, count] = files[random() % files.size()];
    std::unique_ptr<IFile> file;
    size_t got = 0;
    // One whole record, read at a random record boundary, gives the by-horse key of a runner that
    // exists, so every lookup should succeed.
    Check(!fs.Open(path, OpenMode::kRead, file) &&
              !file->ReadAt((random() % count) * rf::se::kLength, std::span<char>(record), got),
          "read " + path);
    env->se_keys.emplace_back(rf::RecordView(record).MakeByHorseKey().view());
  }
  record.resize(rf::ra::kLength);
  std::unique_ptr<IFile> races;
  Check(!fs.Open(JoinPath(env->home, "Data/RA/RA.DAT"), OpenMode::kRead, races), "RA.DAT");
  for (int i = 0; i < kLookups; ++i) {
    size_t got = 0;
    Check(!races->ReadAt((random() % kRaces) * rf::ra::kLength, std::span<char>(record), got), "read RA.DAT");
    env->ra_keys.emplace_back(rf::RecordView(record).MakeRaceKey().view());
  }
}

void Exec(const char* sql) {
  char* error = nullptr;
  // When SQLite gives no error text, the failing statement itself is reported.
  Check(sqlite3_exec(env->db, sql, nullptr, nullptr, &error) == SQLITE_OK, error != nullptr ? error : sql);
}

// Each index's lines into a table keyed by the same key.
void LoadTable(const char* table, IndexKind kind, size_t key_length, size_t number_offset, int line_length) {
  std::string lines;
  Check(!ReadWholeFile(DefaultFileSystem(), env->reader->IndexPath(kind), lines), "read index");
  Exec((std::string("CREATE TABLE ") + table + " (key TEXT PRIMARY KEY, recno INTEGER) WITHOUT ROWID")
           .c_str());
  Exec("BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(env->db, (std::string("INSERT INTO ") + table + " VALUES (?, ?)").c_str(), -1, &insert,
                     nullptr);
  // Index lines have a fixed length: the key is their first key_length characters and the record
  // number is the eight digits at number_offset.
  for (size_t at = 0; at + static_cast<size_t>(line_length) <= lines.size();
       at += static_cast<size_t>(line_length)) {
    // SQLITE_STATIC is enough here because lines outlives the step that reads the bound text.
    sqlite3_bind_text(insert, 1, lines.data() + at, static_cast<int>(key_length), SQLITE_STATIC);
    sqlite3_bind_int64(insert, 2, std::atoll(lines.substr(at + number_offset, 8).c_str()));
    Check(sqlite3_step(insert) == SQLITE_DONE, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Exec("COMMIT");
}

void SetUp() {
  env = new Environment;
  IFileSystem& fs = DefaultFileSystem();
  fs.CreateDirectories(env->home);
  std::string marker;
  // The data is regenerated when the marker is missing or when its text differs from kDataVersion.
  if (ReadWholeFile(fs, JoinPath(env->home, "generated"), marker) || marker != kDataVersion) {
    std::cerr << "generating " << kRaces << " races and 2,000,000 runners in " << env->home << " ...\n";
    Generate(env->home);
  }
  env->log = std::make_unique<TErrorLog>(JoinPath(env->home, "Log"), false, fs, env->clock, env->dialogs);
  env->log->SetShowDialogs(false);
  env->config = std::make_unique<TConfig>(env->home, TConfig::Services{fs, env->clock, env->dialogs});
  env->reader = std::make_unique<TReadStructure>(env->home, fs, *env->log, *env->config);
  Check(env->reader->OpenAll() == 0, "open indexes");
  // With both flags set, the single rebuild writes the race index as well as the runner index,
  // which the RA lookups need.
  env->config->RAImportFlg = true;
  RebuildRunnerIndex();  // also builds RA.IDX (flagged above)
  Check(!env->config->RAImportFlg && !env->config->SEImportFlg, "index rebuild");
  PickKeys();

  const std::string db_path = JoinPath(env->home, "bench.sqlite");
  // The database is rebuilt from scratch on every run; a table left over from an earlier run would
  // make CREATE TABLE fail and Check exit.
  fs.Remove(db_path);
  Check(sqlite3_open(db_path.c_str(), &env->db) == SQLITE_OK, "sqlite open");
  Exec("PRAGMA journal_mode=OFF");
  Exec("PRAGMA synchronous=OFF");
  Exec("PRAGMA cache_size=-262144");  // 256 MiB: every page stays in SQLite's cache
  // For "se", the record number's offset of 27 is the 24-character key plus three characters, the
  // same layout as the lines written below: key, file stem, eight digits.
  LoadTable("se", IndexKind::kSE, rf::kRunnerKeyLength, 27, kRunnerIndexLine);
  LoadTable("ra", IndexKind::kRA, rf::kRaceKeyLength, 12, kRaceIndexLine);

  // The sort reference reads the same lines in the order the rebuild produces them, before sorting.
  std::string lines;
  std::string record(rf::se::kLength, '\0');
  std::vector<DirectoryEntry> entries;
  fs.List(JoinPath(env->home, "Data/SE"), entries);
  // Sorting by name reads the files in the order of their stems.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const DirectoryEntry& entry : entries) {
    if (entry.name.size() != 7 || !entry.name.ends_with(".DAT"))
      continue;
    std::string bytes;
    ReadWholeFile(fs, JoinPath(env->home, "Data/SE/" + entry.name), bytes);
    for (size_t at = 0, n = 0; at + rf::se::kLength <= bytes.size(); at += rf::se::kLength, ++n) {
      lines += rf::RecordView(std::string_view(bytes).substr(at, rf::se::kLength)).MakeByHorseKey().view();
      char tail[16];
      // The precision %.8zu zero-pads the record's position in its file to eight digits. For
      // example, stem "198" and record 5 give "19800000005" followed by CR LF.
      std::snprintf(tail, sizeof tail, "%s%.8zu\r\n", entry.name.substr(0, 3).c_str(), n);
      lines += tail;
    }
  }
  WriteFile(JoinPath(env->home, "se_lines.txt"), lines);
}

template <class Find>
void Lookups(benchmark::State& state, const std::vector<std::string>& keys, const Find& find) {
  int64_t found = 0;
  for (auto _ : state) {
    // Only a non-negative result counts as found, so FindSE, FindRA and SelectPrepared must all
    // return -1 or less for a miss.
    for (const std::string& key : keys)
      found += find(key) >= 0;
  }
  // A single miss in any iteration marks the whole run as an error, so timings of failing lookups
  // are never reported as valid.
  if (found != static_cast<int64_t>(keys.size()) * state.iterations())
    state.SkipWithError("a key was not found");
  state.SetItemsProcessed(static_cast<int64_t>(keys.size()) * state.iterations());
}

void BM_FindSE(benchmark::State& state) {
  Lookups(state, env->se_keys, [](const std::string& key) { return env->reader->FindSE(key); });
}
void BM_FindRA(benchmark::State& state) {
  Lookups(state, env->ra_keys, [](const std::string& key) { return env->reader->FindRA(key); });
}

int64_t SelectPrepared(sqlite3_stmt* select, const std::string& key) {
  sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  // No row gives -1, which Lookups counts as a miss.
  int64_t number = sqlite3_step(select) == SQLITE_ROW ? sqlite3_column_int64(select, 0) : -1;
  sqlite3_reset(select);
  return number;
}

void SqliteLookups(benchmark::State& state, const char* table, const std::vector<std::string>& keys,
                   bool prepare_each) {
  const std::string sql = std::string("SELECT recno FROM ") + table + " WHERE key = ?";
  sqlite3_stmt* reused = nullptr;
  sqlite3_prepare_v2(env->db, sql.c_str(), -1, &reused, nullptr);
  // One untimed pass over every key pulls the table's pages into SQLite's cache before measuring
  // starts.
  for (const std::string& key : keys)
    SelectPrepared(reused, key);  // warm
  Lookups(state, keys, [&](const std::string& key) {
    // The per-query variant prepares and finalizes a statement for each key, so its time includes
    // parsing the SQL; the other variant only binds, steps and resets.
    if (!prepare_each)
      return SelectPrepared(reused, key);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(env->db, sql.c_str(), -1, &select, nullptr);
    const int64_t number = SelectPrepared(select, key);
    sqlite3_finalize(select);
    return number;
  });
  sqlite3_finalize(reused);
}

void BM_SqliteSE_Prepared(benchmark::State& state) {
  SqliteLookups(state, "se", env->se_keys, false);
}
void BM_SqliteSE_PerQuery(benchmark::State& state) {
  SqliteLookups(state, "se", env->se_keys, true);
}
void BM_SqliteRA_Prepared(benchmark::State& state) {
  SqliteLookups(state, "ra", env->ra_keys, false);
}
void BM_SqliteRA_PerQuery(benchmark::State& state) {
  SqliteLookups(state, "ra", env->ra_keys, true);
}

void BM_RebuildSE(benchmark::State& state) {
  for (auto _ : state) {
    if (RebuildRunnerIndex() != 0 || env->config->SEImportFlg)
      state.SkipWithError("rebuild failed");
  }
  // One rebuild processes every one of the 2,000,000 runner records.
  state.SetItemsProcessed(2000000 * state.iterations());
}

void BM_SortLines(benchmark::State& state) {
  const std::string command = "LC_ALL=C sort -o '" + JoinPath(env->home, "se_sorted.txt") + "' '" +
                              JoinPath(env->home, "se_lines.txt") + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0)
      state.SkipWithError("sort failed");
  }
  state.SetItemsProcessed(2000000 * state.iterations());
}

// Names such as "BM_FindSE/min_time:1.000" and "BM_RebuildSE/iterations:3/real_time" come from
// these settings. main looks results up by those exact names, so changing a setting here without
// changing main silently drops that ratio.
BENCHMARK(BM_FindSE)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_SqliteSE_Prepared)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_SqliteSE_PerQuery)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_FindRA)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_SqliteRA_Prepared)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_SqliteRA_PerQuery)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_RebuildSE)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SortLines)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Prints the runs as usual and keeps each one's real time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Inside the reporter, Run names the library's reporter result type, not the file's own Run
  // struct; the inherited member type hides it. The adjusted real time is per iteration, in the
  // unit registered for that benchmark, which is milliseconds for every one here.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatio(const char* label, const std::string& ours, const std::string& reference) const {
    auto a = times_.find(ours), b = times_.find(reference);
    // A missing result, or a reference time of zero, prints nothing for that pair rather than
    // dividing by zero.
    if (a == times_.end() || b == times_.end() || b->second == 0)
      return;
    std::printf("%-44s %8.3f ms vs %8.3f ms  ratio %.3f\n", label, a->second, b->second,
                a->second / b->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  // Initialize removes the library's own flags from argv first. SetUp must finish before the
  // benchmarks run, because they all read env.
  benchmark::Initialize(&argc, argv);
  SetUp();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratios (ours / reference, lower is better; lookups are per 10,000):\n");
  reporter.PrintRatio("FindSE / SQLite prepared statement", "BM_FindSE/min_time:1.000",
                      "BM_SqliteSE_Prepared/min_time:1.000");
  reporter.PrintRatio("FindSE / SQLite statement per query", "BM_FindSE/min_time:1.000",
                      "BM_SqliteSE_PerQuery/min_time:1.000");
  reporter.PrintRatio("FindRA / SQLite prepared statement", "BM_FindRA/min_time:1.000",
                      "BM_SqliteRA_Prepared/min_time:1.000");
  reporter.PrintRatio("FindRA / SQLite statement per query", "BM_FindRA/min_time:1.000",
                      "BM_SqliteRA_PerQuery/min_time:1.000");
  reporter.PrintRatio("SE index rebuild / LC_ALL=C sort", "BM_RebuildSE/iterations:3/real_time",
                      "BM_SortLines/iterations:3/real_time");
  // The database stays open until the last SQLite benchmark has finished.
  sqlite3_close(env->db);
  benchmark::Shutdown();
  return 0;
}
