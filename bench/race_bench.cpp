// Side-by-side figures of loading one race as the race card does (measured, never asserted): header,
// runners, the flash overlay, all six odds files, composites, support shares and predicted odds, from a
// database of generated years, against the same reads (header, runners, odds rows) from SQLite tables
// keyed by race, loaded here from the same database. Also counts the heap allocations of the odds work.
// usage: race_bench [WORK_DIR [YEARS]]   (YEARS of feed, default 10, generated and imported into WORK_DIR on
// the first run and kept)
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "BenchDatabase.h"
#include "database/RecordFormats.h"
#include "race/Race.h"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size))
    return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}

namespace {

using namespace turfline;
namespace rf = records;
using Clock = std::chrono::steady_clock;

// SQLite tables keyed by race: ra (race key), sd (race key + horse + registration), o1–o6 (race key).
class SqliteRaces {
 public:
  explicit SqliteRaces(const std::string& path) {
    std::filesystem::remove(path);
    sqlite3_open(path.c_str(), &db_);
    Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    for (const char* table : kTables)
      Exec(std::string("CREATE TABLE ") + table + " (k TEXT PRIMARY KEY, r BLOB) WITHOUT ROWID");
  }
  ~SqliteRaces() {
    for (sqlite3_stmt* s : reads_)
      sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  void Exec(const std::string& sql) { sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
  void Load(const std::string& data) {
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
    bench::ForEachStored(JoinPath(data, "RA"), rf::ra::kLength,
                         [&](std::string_view r) { put("ra", rf::RecordView(r).MakeRaceKey().view(), r); });
    bench::ForEachStored(JoinPath(data, "SD"), rf::se::kLength,
                         [&](std::string_view r) { put("sd", rf::RecordView(r).MakeByRaceKey().view(), r); });
    for (int i = 1; i <= 6; ++i) {
      const std::string type = "O" + std::to_string(i);
      const std::string table = "o" + std::to_string(i);
      bench::ForEachStored(JoinPath(data, type), rf::RecordLength(type), [&](std::string_view r) {
        put(table.c_str(), rf::RecordView(r).MakeRaceKey().view(), r);
      });
    }
    Exec("COMMIT");
    for (const char* table : kTables) {
      sqlite3_stmt* s = nullptr;
      const std::string sql =
          std::string("SELECT r FROM ") + table +
          (std::string(table) == "sd" ? " WHERE k >= ?1 AND k < ?1 || 'z'" : " WHERE k = ?1");
      sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
      reads_.push_back(s);
    }
  }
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
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> reads_;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string work = argc > 1 ? argv[1] : "build/race_bench";
  const int years = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  const std::string home = JoinPath(work, "home");
  const DateTime last_day = bench::kLastDay;
  if (!bench::EnsureDatabase(work, years))
    return 1;

  bench::BenchHome h(home);
  // The last generated day's races carry odds and flash data: take its central races.
  h.reader.ListRacesOfDay(FormatYmd(last_day));
  std::vector<std::string> keys;
  std::string record;
  h.reader.OpenRAFile();
  for (int64_t number : h.reader.race_list()) {
    if (h.reader.ReadRARecord(number, record) == 0 &&
        rf::RecordView(record).NumberOr(rf::common::kCourse, 99) <= 10)
      keys.emplace_back(rf::RecordView(record).MakeRaceKey().view());
  }
  h.reader.CloseRAFile();
  if (keys.empty()) {
    std::fprintf(stderr, "no central race on %s\n", FormatYmd(last_day).c_str());
    return 1;
  }

  auto race = std::make_unique<TRace>(h.reader, h.dialogs);
  long odds_allocations = 0;
  int runners = 0, sold = 0;
  const auto load = [&](const std::string& key) {
    race->SetRaceKey(key.substr(8, 2), std::stoi(key.substr(10, 2)), *ParseYmd(key.substr(0, 8)));
    race->LoadRaceInfoFromText();
    race->AssignFramesByCount(race->header.registered);
    race->LoadDenmaInfoFromText();
    race->ApplyWeatherFlash();
    race->ApplyRunnerFlash();
    const long before = g_allocations.load();
    race->RefreshOdds(1);
    odds_allocations = g_allocations.load() - before;
    runners = race->header.registered;
    sold = 0;
    for (int type = 1; type <= 8; ++type)
      sold += race->sale[static_cast<size_t>(type)];
  };
  for (const std::string& key : keys)
    load(key);  // warm: files in the page cache, buffers grown

  std::vector<double> ours;
  long load_allocations = 0;
  for (int round = 0; round < 20; ++round) {
    for (const std::string& key : keys) {
      const long before = g_allocations.load();
      const auto start = Clock::now();
      load(key);
      ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      load_allocations = g_allocations.load() - before;
    }
  }

  SqliteRaces sqlite(JoinPath(work, "races.sqlite"));
  const auto load_start = Clock::now();
  sqlite.Load(JoinPath(home, "Data"));
  const double sqlite_load = std::chrono::duration<double>(Clock::now() - load_start).count();
  std::string buffer;
  size_t bytes = 0;
  for (const std::string& key : keys)
    bytes += sqlite.Read(key, buffer);
  std::vector<double> theirs;
  for (int round = 0; round < 20; ++round) {
    for (const std::string& key : keys) {
      const auto start = Clock::now();
      bytes += sqlite.Read(key, buffer);
      theirs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
  }

  const double our_ms = Median(ours);
  const double their_ms = Median(theirs);
  std::printf("races of %s measured: %zu (last: %d runners, %d bet types on sale), %d years of data\n",
              FormatYmd(last_day).c_str(), keys.size(), runners, sold, years);
  std::printf(
      "race load (header, runners, flash, six odds files, composites, shares, predicted): median %.3f ms\n",
      our_ms);
  std::printf("  heap allocations: %ld per load, %ld in the odds work\n", load_allocations, odds_allocations);
  std::printf("SQLite reads of the same rows (header, runners, odds): median %.3f ms (table load %.1f s)\n",
              their_ms, sqlite_load);
  std::printf("ratio ours / SQLite: %.2f\n", our_ms / their_ms);
  return bytes > 0 ? 0 : 1;
}
