// Side-by-side figures of loading one race as the race card does (measured, never asserted): header,
// runners, the flash overlay, all six odds files, composites, support shares and predicted odds, from a
// database of generated years, against the same reads (header, runners, odds rows) from SQLite tables
// keyed by race, loaded from the same database. Every race of the last generated day (central and local),
// grouped by field size; warm (files in the page cache) and cold (the race's files, or the SQLite file
// and its page cache, dropped before each load), ours and SQLite's timed race by race one after the
// other. Also counts the heap allocations of a load and of its odds work, and prints a digest of every
// loaded number, so that a change can show it moved none.
// usage: race_bench [WORK_DIR [YEARS [ROUNDS]]]   (YEARS of feed, default 10, generated and imported into
// WORK_DIR on the first run and kept with the SQLite tables; ROUNDS of warm loads, default 20)
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "BenchDatabase.h"
#include "database/RecordFormats.h"
#include "race/Race.h"

namespace {
std::atomic<long> g_allocations{0};
}

// Counts every allocation through the replaceable operator new (the array, nothrow and sized forms
// end in these). Kept out of line: inlined into a caller, GCC sees free() on a pointer it knows came
// from operator new and warns of a mismatch (-Wmismatched-new-delete) that is not one.
[[gnu::noinline]] void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size))
    return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept {
  std::free(p);
}

namespace {

using namespace turfline;
using bench::EnsureBenchDatabase;
using bench::ForEachStored;
using bench::Home;
using bench::kBenchLastDay;
namespace rf = records;
using Clock = std::chrono::steady_clock;

// SQLite tables keyed by race: ra (race key), sd (race key + horse + registration), o1–o6 (race key).
// Loaded once from the database into a file kept beside it (written under a temporary name and renamed,
// so an interrupted load is not taken for a finished one).
class SqliteRaces {
 public:
  explicit SqliteRaces(const std::string& path) : path_(path) {}
  ~SqliteRaces() {
    for (sqlite3_stmt* s : reads_)
      sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  void Exec(const std::string& sql) { sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
  void Load(const std::string& data) {
    const std::string loading = path_ + ".loading";
    std::filesystem::remove(loading);
    sqlite3_open(loading.c_str(), &db_);
    Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    for (const char* table : kTables)
      Exec(std::string("CREATE TABLE ") + table + " (k TEXT PRIMARY KEY, r BLOB) WITHOUT ROWID");
    Exec("BEGIN");
    const auto put = [this](const char* table, std::string_view key, std::string_view record) {
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(db_, (std::string("INSERT OR REPLACE INTO ") + table + " VALUES (?, ?)").c_str(), -1,
                         &s, nullptr);
      sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      sqlite3_bind_blob(s, 2, record.data(), static_cast<int>(record.size()), SQLITE_TRANSIENT);
      sqlite3_step(s);
      sqlite3_finalize(s);
    };
    ForEachStored(JoinPath(data, "RA"), rf::ra::kLength,
                  [&](std::string_view r) { put("ra", rf::RecordView(r).MakeRaceKey().view(), r); });
    ForEachStored(JoinPath(data, "SD"), rf::se::kLength,
                  [&](std::string_view r) { put("sd", rf::RecordView(r).MakeByRaceKey().view(), r); });
    for (int i = 1; i <= 6; ++i) {
      const std::string type = "O" + std::to_string(i);
      const std::string table = "o" + std::to_string(i);
      ForEachStored(JoinPath(data, type), rf::RecordLength(type), [&](std::string_view r) {
        put(table.c_str(), rf::RecordView(r).MakeRaceKey().view(), r);
      });
    }
    Exec("COMMIT");
    sqlite3_close(db_);
    db_ = nullptr;
    std::filesystem::rename(loading, path_);
  }
  // Opens the loaded file and prepares the reads.
  void Prepare() {
    sqlite3_open(path_.c_str(), &db_);
    for (const char* table : kTables) {
      sqlite3_stmt* s = nullptr;
      const std::string sql =
          std::string("SELECT r FROM ") + table +
          (std::string(table) == "sd" ? " WHERE k >= ?1 AND k < ?1 || 'z'" : " WHERE k = ?1");
      sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
      reads_.push_back(s);
    }
  }
  // Empties SQLite's own page cache (a cold read).
  void DropCache() { sqlite3_db_release_memory(db_); }
  // The race's header, runners and odds rows copied out; returns the bytes read.
  size_t Read(const std::string& key, std::string& buffer) {
    size_t bytes = 0;
    for (sqlite3_stmt* s : reads_) {
      sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      while (sqlite3_step(s) == SQLITE_ROW) {
        const int n = sqlite3_column_bytes(s, 0);
        buffer.assign(static_cast<const char*>(sqlite3_column_blob(s, 0)), static_cast<size_t>(n));
        bytes += static_cast<size_t>(n);
      }
      sqlite3_reset(s);
    }
    return bytes;
  }

 private:
  static constexpr const char* kTables[] = {"ra", "sd", "o1", "o2", "o3", "o4", "o5", "o6"};
  std::string path_;
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> reads_;
};

double Median(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Drops a file's pages from the page cache, so that the next read goes to the disk.
void DropFromCache(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0)
    return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// FNV-1a over the loaded race's numbers: the odds tables, sale flags, totals, rates, and each runner's
// composites, shares and best values. Equal digests before and after a change: no number moved.
class Digest {
 public:
  void Add(const void* data, size_t size) {
    for (const unsigned char* p = static_cast<const unsigned char*>(data); size-- > 0; ++p)
      value_ = (value_ ^ *p) * 1099511628211ull;
  }
  template <class T>
  void AddArray(const T& array) {
    Add(array.data(), sizeof(array));
  }
  void AddRace(const TRace& race) {
    AddArray(race.tansho);
    AddArray(race.fukusho);
    AddArray(race.wakuren);
    AddArray(race.umaren);
    AddArray(race.wide);
    AddArray(race.umatan);
    AddArray(race.sanrenpuku);
    AddArray(race.sanrentan);
    AddArray(race.sale);
    AddArray(race.vote_totals);
    AddArray(race.payout_rates);
    Add(&race.place_count, sizeof race.place_count);
    for (const MemberInfo& runner : race.runners) {
      AddArray(runner.composite);
      AddArray(runner.shares);
      AddArray(runner.best_value);
      AddArray(runner.best_type);
      Add(&runner.scratch_state, sizeof runner.scratch_state);
      Add(&runner.body_weight, sizeof runner.body_weight);
    }
  }
  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = 14695981039346656037ull;
};

struct RaceRef {
  std::string key;  // "yyyymmdd" + course + race number
  int runners = 0;
};

// Field-size groups of the report.
struct SizeGroup {
  const char* name;
  int low, high;
};
constexpr SizeGroup kGroups[] = {
    {"up to 10 runners", 0, 10}, {"11-14 runners", 11, 14}, {"15-18 runners", 15, 99}};

struct Figures {
  std::vector<double> warm, cold;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string work = bench::BenchWorkDir(argc, argv);
  const int years = bench::BenchYears(argc, argv);
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
  const std::string home = JoinPath(work, "home");
  const DateTime last_day = kBenchLastDay;
  if (int code = EnsureBenchDatabase(work, years); code != 0)
    return code;

  Home h(home);
  // The last generated day's races carry odds and flash data: all of them, central and local.
  h.reader.ListRacesOfDay(FormatYmd(last_day));
  std::vector<RaceRef> races;
  std::string record;
  h.reader.OpenRAFile();
  for (int64_t number : h.reader.race_list()) {
    if (h.reader.ReadRARecord(number, record) == 0) {
      const rf::RecordView view(record);
      races.push_back({std::string(view.MakeRaceKey().view()),
                       static_cast<int>(view.NumberOr(rf::ra::kRegisteredRunners, 0))});
    }
  }
  h.reader.CloseRAFile();
  if (races.empty()) {
    std::fprintf(stderr, "no race on %s\n", FormatYmd(last_day).c_str());
    return 1;
  }
  std::sort(races.begin(), races.end(), [](const RaceRef& a, const RaceRef& b) { return a.key < b.key; });

  auto race = std::make_unique<TRace>(h.reader, h.dialogs);
  long odds_allocations = 0;
  Digest digest;
  const auto load = [&](const std::string& key) {
    race->SetRaceKey(key.substr(8, 2), std::stoi(key.substr(10, 2)), *ParseYmd(key.substr(0, 8)));
    race->LoadRaceInfoFromText();
    race->AssignFramesByCount(race->header.registered);
    race->LoadDenmaInfoFromText();
    race->ApplyWeatherFlash();
    race->ApplyRunnerFlash();
    const long before = g_allocations.load();
    race->RefreshOdds(1);
    odds_allocations = std::max(odds_allocations, g_allocations.load() - before);
  };
  // The files a race load reads, to drop them from the page cache for a cold load.
  const auto race_files = [&](const std::string& key) {
    std::vector<std::string> files = {h.reader.DataPath("RA/RA.DAT"),
                                      h.reader.DataPath("SD/" + key.substr(0, 3) + ".DAT")};
    for (int type = 1; type <= 6; ++type)
      files.push_back(h.reader.DataPath("O" + std::to_string(type) + "/" + key.substr(0, 4) + "/" +
                                        key.substr(4, 4) + ".DAT"));
    const std::string sokuho = JoinPath(JoinPath(home, "Sokuho"), key.substr(0, 8));
    for (const char* type : {"AV", "WH", "JC"})
      files.push_back(JoinPath(sokuho, type + key.substr(8, 4) + ".dat"));
    files.push_back(JoinPath(sokuho, "WE" + key.substr(8, 2) + ".dat"));
    return files;
  };
  for (const RaceRef& r : races) {
    load(r.key);  // warm: files in the page cache, buffers grown
    digest.AddRace(*race);
  }
  const std::string sqlite_path = JoinPath(work, "races.sqlite");
  // Tables loaded from an earlier import of the database would not be the same rows.
  std::error_code ec;
  const bool sqlite_cached = std::filesystem::exists(sqlite_path, ec) &&
                             std::filesystem::last_write_time(sqlite_path, ec) >=
                                 std::filesystem::last_write_time(h.reader.DataPath("RA/RA.DAT"), ec);
  SqliteRaces sqlite(sqlite_path);
  const auto load_start = Clock::now();
  if (!sqlite_cached)
    sqlite.Load(JoinPath(home, "Data"));
  sqlite.Prepare();
  const double sqlite_load = std::chrono::duration<double>(Clock::now() - load_start).count();
  std::string buffer;
  size_t bytes = 0;
  for (const RaceRef& r : races)
    bytes += sqlite.Read(r.key, buffer);
  // From here on the buffers have grown: count what a load allocates again and again. Ours and SQLite's
  // reads of a race are timed one after the other, so that the load of a shared machine falls on both.
  odds_allocations = 0;
  long load_allocations = 0;
  std::vector<Figures> ours(races.size()), theirs(races.size());
  const auto elapsed = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < races.size(); ++i) {
      const long before = g_allocations.load();
      auto start = Clock::now();
      load(races[i].key);
      ours[i].warm.push_back(elapsed(start));
      load_allocations = std::max(load_allocations, g_allocations.load() - before);
      start = Clock::now();
      bytes += sqlite.Read(races[i].key, buffer);
      theirs[i].warm.push_back(elapsed(start));
    }
  }
  for (int round = 0; round < std::max(1, rounds / 4); ++round) {
    for (size_t i = 0; i < races.size(); ++i) {
      for (const std::string& file : race_files(races[i].key))
        DropFromCache(file);
      auto start = Clock::now();
      load(races[i].key);
      ours[i].cold.push_back(elapsed(start));
      sqlite.DropCache();
      DropFromCache(sqlite_path);
      start = Clock::now();
      bytes += sqlite.Read(races[i].key, buffer);
      theirs[i].cold.push_back(elapsed(start));
    }
  }

  // Where the time of a warm load goes, by step: the load's steps, the odds work taken apart file by
  // file. "header" includes emptying the race (SetRaceKey); LoadAllOdds empties the odds tables again,
  // which costs little once they are empty.
  constexpr const char* kSteps[] = {"header", "runners", "flash",  "O1",     "O2",    "O3",         "O4",
                                    "O5",     "O6",      "comps.", "shares", "pred.", "pred.comps."};
  constexpr size_t kStepCount = std::size(kSteps);
  std::vector<std::array<std::vector<double>, kStepCount>> steps(races.size());
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < races.size(); ++i) {
      const std::string& key = races[i].key;
      std::array<Clock::time_point, kStepCount + 1> t;
      size_t at = 0;
      t[at++] = Clock::now();
      race->SetRaceKey(key.substr(8, 2), std::stoi(key.substr(10, 2)), *ParseYmd(key.substr(0, 8)));
      race->LoadRaceInfoFromText();
      race->AssignFramesByCount(race->header.registered);
      t[at++] = Clock::now();
      race->LoadDenmaInfoFromText();
      t[at++] = Clock::now();
      race->ApplyWeatherFlash();
      race->ApplyRunnerFlash();
      t[at++] = Clock::now();
      race->LoadOddsO1(0);
      t[at++] = Clock::now();
      for (int (TRace::*file)() : {&TRace::LoadOddsO2, &TRace::LoadOddsO3, &TRace::LoadOddsO4,
                                   &TRace::LoadOddsO5, &TRace::LoadOddsO6}) {
        (race.get()->*file)();
        t[at++] = Clock::now();
      }
      race->SetPayoutRates();
      race->ComputeRunnerComposites();
      t[at++] = Clock::now();
      race->ComputeSupportShares(!race->IsLocal());
      t[at++] = Clock::now();
      race->ComputePredictedOdds();
      t[at++] = Clock::now();
      race->ComputePredictedComposites();
      t[at++] = Clock::now();
      for (size_t step = 0; step < kStepCount; ++step)
        steps[i][step].push_back(std::chrono::duration<double, std::milli>(t[step + 1] - t[step]).count());
    }
  }

  std::printf("%zu races of %s (central and local), %d years of data, %d warm rounds\n", races.size(),
              FormatYmd(last_day).c_str(), years, rounds);
  std::printf("race load: header, runners, flash, six odds files, composites, shares, predicted odds\n");
  std::printf("SQLite: the same rows (header, runners, odds) by race key%s\n",
              sqlite_cached ? " (tables kept from an earlier run)" : "");
  std::printf("%-18s %6s %12s %12s %7s %12s %12s %7s\n", "field", "races", "ours warm", "SQLite warm",
              "ratio", "ours cold", "SQLite cold", "ratio");
  const auto row = [&](const char* name, const auto& in_group) {
    Figures a, b;
    int count = 0;
    for (size_t i = 0; i < races.size(); ++i) {
      if (!in_group(races[i]))
        continue;
      ++count;
      a.warm.insert(a.warm.end(), ours[i].warm.begin(), ours[i].warm.end());
      a.cold.insert(a.cold.end(), ours[i].cold.begin(), ours[i].cold.end());
      b.warm.insert(b.warm.end(), theirs[i].warm.begin(), theirs[i].warm.end());
      b.cold.insert(b.cold.end(), theirs[i].cold.begin(), theirs[i].cold.end());
    }
    if (count == 0)
      return;
    const double aw = Median(a.warm), bw = Median(b.warm), ac = Median(a.cold), bc = Median(b.cold);
    std::printf("%-18s %6d %9.3f ms %9.3f ms %7.2f %9.3f ms %9.3f ms %7.2f\n", name, count, aw, bw, aw / bw,
                ac, bc, ac / bc);
  };
  for (const SizeGroup& g : kGroups)
    row(g.name, [&g](const RaceRef& r) { return r.runners >= g.low && r.runners <= g.high; });
  row("all (median)", [](const RaceRef&) { return true; });
  std::printf("where a warm load's time goes (median per step, ms):\n%-18s", "field");
  for (const char* step : kSteps)
    std::printf(" %*s", static_cast<int>(std::max<size_t>(std::string_view(step).size(), 6)), step);
  std::printf("\n");
  for (const SizeGroup& g : kGroups) {
    std::printf("%-18s", g.name);
    for (size_t step = 0; step < kStepCount; ++step) {
      std::vector<double> all;
      for (size_t i = 0; i < races.size(); ++i) {
        if (races[i].runners >= g.low && races[i].runners <= g.high)
          all.insert(all.end(), steps[i][step].begin(), steps[i][step].end());
      }
      std::printf(" %*.3f", static_cast<int>(std::max<size_t>(std::string_view(kSteps[step]).size(), 6)),
                  Median(all));
    }
    std::printf("\n");
  }
  std::printf("heap allocations: at most %ld per load, at most %ld in the odds work\n", load_allocations,
              odds_allocations);
  std::printf("SQLite table load %.1f s; digest of the loaded races %016llx\n", sqlite_load,
              static_cast<unsigned long long>(digest.value()));
  return bytes > 0 ? 0 : 1;
}
